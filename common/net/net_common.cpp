// The parts of the socket layer that read the same on both platforms.
#include "net.h"

namespace net {
namespace {

// The platform's own socket type: int on Linux, SOCKET on Windows.
auto native(Socket s) { return static_cast<decltype(::socket(0, 0, 0))>(s); }

}  // namespace

// True turns Nagle's algorithm off, so small writes go out without waiting for earlier data to be
// acknowledged.
bool setNoDelay(Socket s, bool on) {
  int flag = on ? 1 : 0;
  return setsockopt(native(s), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&flag), sizeof flag) == 0;
}

bool allowBroadcast(Socket s) {
  int flag = 1;
  return setsockopt(native(s), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&flag), sizeof flag) == 0;
}

bool clearKeepAlive(Socket s) {
  int flag = 0;
  return setsockopt(native(s), SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&flag), sizeof flag) == 0;
}

// Reads only once the poll reports the socket ready: a timeout comes back as WouldBlock and a
// failed poll as Failed, both with got at 0.
Status waitThenReceive(Socket s, void* buf, size_t len, int timeoutMs, size_t& got) {
  got = 0;
  const int ready = waitFor(s, false, timeoutMs);
  if (ready <= 0) return ready == 0 ? Status::WouldBlock : Status::Failed;
  return receiveSome(s, buf, len, got);
}

std::string peerAddress(Socket s) {
  sockaddr_storage peer{};
  socklen_t len = sizeof peer;
  if (getpeername(native(s), reinterpret_cast<sockaddr*>(&peer), &len) != 0) return {};
  char text[INET6_ADDRSTRLEN] = {};
  // NI_NUMERICHOST only formats the address, so no name lookup can hold up the caller.
  if (getnameinfo(reinterpret_cast<sockaddr*>(&peer), len, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
    return {};
  return text;
}

// Call this once the socket has become writable: while the connect is still pending the error
// reads 0 as well. Reading SO_ERROR clears it, so a failure is reported once.
Status connectResult(Socket s) {
  int err = 0;
  socklen_t len = sizeof err;
  if (getsockopt(native(s), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0) return Status::Failed;
  return err == 0 ? Status::Ok : Status::Failed;
}

// In host byte order, or -1 on failure. After a bind to port 0 this is the port the system chose.
int localPort(Socket s) {
  sockaddr_storage bound{};
  socklen_t len = sizeof bound;
  if (getsockname(native(s), reinterpret_cast<sockaddr*>(&bound), &len) != 0) return -1;
  return ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in&>(bound).sin_port
                                          : reinterpret_cast<sockaddr_in6&>(bound).sin6_port);
}

}  // namespace net
