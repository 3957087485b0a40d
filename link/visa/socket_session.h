#pragma once
// An instrument session on a stream socket that is already connected. The fuzz targets use it to
// feed a session arbitrary bytes through the same read path as a TCP connection.
#include "visa.h"

namespace visa {

// Takes ownership of fd; viClose closes it. rm must be an open resource manager session.
ViStatus openSessionOnSocket(ViSession rm, int fd, ViSession* vi);

}  // namespace visa
