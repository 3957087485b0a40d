/*
 * Reduces a host to one key string: spellings of localhost are settled without the resolver, the
 * rest by the first address it returns, and the lower-cased input serves whenever a step fails.
 */
#include "canonical_host.h"

#include <cstring>

#include "ascii.h"
#include "net.h"
#include "socket_transport.h"

namespace visa {
namespace {

bool isLoopback(const sockaddr* addr) {
  if (addr->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(addr);
    return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  }
  if (addr->sa_family == AF_INET6) {
    const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&a)) return true;
    return IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127;
  }
  return false;
}

// Empty on failure, which canonicalHost answers with the folded name.
std::string numeric(const sockaddr* addr, socklen_t len) {
  char text[NI_MAXHOST];
  if (getnameinfo(addr, len, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) return {};
  // A zone id names the way out, not the host.
  char* zone = std::strchr(text, '%');
  if (zone) *zone = '\0';
  return text;
}

}  // namespace

// May block while the system resolves a name.
std::string canonicalHost(const char* host) {
  if (isLocalhost(host)) return "loopback";
  std::string folded;
  for (const char* p = host; *p; ++p) folded += ascii::toLower(*p);
  if (!net::startup()) return folded;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &list) != 0 || list == nullptr) return folded;
  std::string out = isLoopback(list->ai_addr) ? "loopback" : numeric(list->ai_addr, list->ai_addrlen);
  freeaddrinfo(list);
  return out.empty() ? folded : out;
}

}  // namespace visa
