#pragma once
// TCP transport of an instrument session: connect, send and receive, each bounded by a deadline.
#include <cstddef>

#include "deadline.h"
#include "net.h"
#include "resource_name.h"
#include "visa.h"

namespace visa {

// Tries every address the host resolves to (rsrc.host, rsrc.port), in order; the first that accepts wins.
// VI_ERROR_RSRC_NFOUND when none does, VI_ERROR_ALLOC when out of sockets or memory,
// VI_ERROR_SYSTEM_ERROR when the system refuses a socket for another reason.
ViStatus connectSocket(const SocketResource& rsrc, net::Socket& out);

// Sends all bytes (never raising SIGPIPE) or fails with VI_ERROR_TMO / VI_ERROR_CONN_LOST / VI_ERROR_IO;
// sent, when given, tells how many left either way.
ViStatus sendAll(net::Socket s, const void* data, size_t len, const Deadline& deadline, size_t* sent = nullptr);

// A connection's waiting receives (net::receiveWaiting): what its socket was last set to.
struct ReplyWait {
  int timeoutSetMs = net::kReceiveTimeoutUnset;
};

// Receives at least one and at most len bytes; got tells how many. VI_ERROR_TMO once the deadline
// has passed, also while bytes keep arriving. replyJustAsked, when the peer was sent a command or
// call a moment ago: a receive now would find nothing, so the first receive waits for the answer.
ViStatus receiveSome(net::Socket s, void* buf, size_t len, Deadline& deadline, size_t& got,
                     ReplyWait* replyJustAsked = nullptr);

// localhost, and any name below it, always names the loopback interface (RFC 6761).
bool isLocalhost(const char* host);

ViStatus setNoDelay(net::Socket s, bool on);
// TCP keepalive as a caller turns it on: a silent peer is given up after about two minutes.
bool setKeepAlive(net::Socket s, bool on);

// Why an open failed. No socket to be had is the system's shortage (out of descriptors, buffers or
// memory: VI_ERROR_ALLOC) or its refusal (VI_ERROR_SYSTEM_ERROR), never the instrument's absence;
// a connect that was refused, unreachable or unanswered is VI_ERROR_RSRC_NFOUND.
ViStatus socketFailure(net::Status st);
ViStatus connectFailure(net::Status st);

}  // namespace visa
