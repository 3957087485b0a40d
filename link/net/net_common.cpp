// The parts of the socket layer that read the same on both platforms.
#include "net.h"

namespace net {

int localPort(Socket s) {
  sockaddr_storage bound{};
  socklen_t len = sizeof bound;
  if (getsockname(static_cast<decltype(socket(0, 0, 0))>(s), reinterpret_cast<sockaddr*>(&bound), &len) != 0)
    return -1;
  return ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in&>(bound).sin_port
                                          : reinterpret_cast<sockaddr_in6&>(bound).sin6_port);
}

}  // namespace net
