#pragma once
// An instrument session on a stream socket that is already connected. The fuzz targets use it to
// feed a session arbitrary bytes through the same read path as a TCP connection.
#include "net.h"
#include "visa.h"

namespace visa {

// Takes ownership of the socket; viClose closes it. rm must be an open resource manager session.
ViStatus openSessionOnSocket(ViSession rm, net::Socket socket, ViSession* vi);

}  // namespace visa
