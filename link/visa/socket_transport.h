#pragma once
// TCP transport of an instrument session: connect, send and receive, each bounded by a deadline.
#include <cstddef>

#include "deadline.h"
#include "net.h"
#include "resource_name.h"
#include "visa.h"

namespace visa {

// Tries every address the host resolves to, in order; the first that accepts wins.
ViStatus connectSocket(const SocketResource& rsrc, net::Socket& out);

// Sends all bytes (never raising SIGPIPE) or fails with VI_ERROR_TMO / VI_ERROR_CONN_LOST / VI_ERROR_IO.
ViStatus sendAll(net::Socket s, const void* data, size_t len, const Deadline& deadline);

// Receives at least one and at most len bytes; got tells how many.
ViStatus receiveSome(net::Socket s, void* buf, size_t len, const Deadline& deadline, size_t& got);

ViStatus setNoDelay(net::Socket s, bool on);

}  // namespace visa
