#pragma once
// TCP transport of an instrument session: connect, send and receive, each bounded by a deadline.
#include <cstddef>

#include "deadline.h"
#include "resource_name.h"
#include "visa.h"

namespace visa {

// Tries every address the host resolves to, in order; the first that accepts wins.
ViStatus connectSocket(const SocketResource& rsrc, int& fdOut);

// Sends all bytes (never raising SIGPIPE) or fails with VI_ERROR_TMO / VI_ERROR_CONN_LOST / VI_ERROR_IO.
ViStatus sendAll(int fd, const void* data, size_t len, const Deadline& deadline);

// Receives at least one and at most len bytes; got tells how many.
ViStatus receiveSome(int fd, void* buf, size_t len, const Deadline& deadline, size_t& got);

ViStatus setNoDelay(int fd, bool on);

}  // namespace visa
