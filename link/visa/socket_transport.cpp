#include "socket_transport.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <strings.h>

#include <cstdio>
#include <cstring>

namespace visa {
namespace {

// How long one address may take to accept; a refusal on loopback comes back at once.
constexpr std::uint32_t kConnectTimeoutMs = 2000;

ViStatus waitFor(int fd, short events, const Deadline& deadline) {
  pollfd p{fd, events, 0};
  for (;;) {
    int n = poll(&p, 1, deadline.remainingMs());
    if (n > 0) return VI_SUCCESS;
    if (n == 0) return VI_ERROR_TMO;
    if (errno != EINTR) return VI_ERROR_IO;
  }
}

ViStatus statusFromErrno(int err) {
  switch (err) {
    case EPIPE:
    case ECONNRESET:
    case ECONNABORTED:
    case ENOTCONN:
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH:
      return VI_ERROR_CONN_LOST;
    default:
      return VI_ERROR_IO;
  }
}

bool connectOne(const addrinfo& ai, int& fdOut) {
  int fd = socket(ai.ai_family, ai.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai.ai_protocol);
  if (fd < 0) return false;
  int rc = connect(fd, ai.ai_addr, ai.ai_addrlen);
  if (rc < 0 && errno == EINPROGRESS) {
    if (waitFor(fd, POLLOUT, Deadline::after(kConnectTimeoutMs)) == VI_SUCCESS) {
      int err = 0;
      socklen_t len = sizeof err;
      rc = getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0 ? 0 : -1;
    }
  }
  if (rc != 0) {
    close(fd);
    return false;
  }
  fdOut = fd;
  return true;
}

// localhost always names the loopback interface (RFC 6761), so it is answered here instead of
// by the resolver, which would read four configuration files for it on every open. IPv4 first:
// instrument servers listen there more often.
bool isLocalhost(const char* host) {
  static constexpr char kName[] = "localhost";
  size_t n = std::strlen(host);
  if (n < sizeof kName - 1) return false;
  const char* tail = host + n - (sizeof kName - 1);
  if (strcasecmp(tail, kName) != 0) return false;
  return tail == host || tail[-1] == '.';
}

bool connectLoopback(std::uint16_t port, int& fdOut) {
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  v4.sin_port = htons(port);
  v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  v6.sin6_port = htons(port);
  v6.sin6_addr = in6addr_loopback;
  addrinfo candidates[2]{};
  candidates[0] = {0, AF_INET, SOCK_STREAM, IPPROTO_TCP, sizeof v4, reinterpret_cast<sockaddr*>(&v4), nullptr, nullptr};
  candidates[1] = {0, AF_INET6, SOCK_STREAM, IPPROTO_TCP, sizeof v6, reinterpret_cast<sockaddr*>(&v6), nullptr, nullptr};
  for (const addrinfo& ai : candidates)
    if (connectOne(ai, fdOut)) return true;
  return false;
}

}  // namespace

ViStatus setNoDelay(int fd, bool on) {
  int flag = on ? 1 : 0;
  return setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &flag, sizeof flag) == 0 ? VI_SUCCESS : VI_ERROR_IO;
}

ViStatus connectSocket(const SocketResource& rsrc, int& fdOut) {
  int fd = -1;
  bool connected = false;
  if (isLocalhost(rsrc.host)) {
    connected = connectLoopback(rsrc.port, fd);
  } else {
    char service[8];
    std::snprintf(service, sizeof service, "%u", static_cast<unsigned>(rsrc.port));
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    if (getaddrinfo(rsrc.host, service, &hints, &list) != 0) return VI_ERROR_RSRC_NFOUND;
    // Every address the name has, in the resolver's order, until one accepts.
    for (addrinfo* ai = list; ai != nullptr && !connected; ai = ai->ai_next) connected = connectOne(*ai, fd);
    freeaddrinfo(list);
  }
  if (!connected) return VI_ERROR_RSRC_NFOUND;
  // Commands are small and each must leave at once: Nagle's delay would stall every query.
  setNoDelay(fd, true);
  fdOut = fd;
  return VI_SUCCESS;
}

ViStatus sendAll(int fd, const void* data, size_t len, const Deadline& deadline) {
  const char* p = static_cast<const char*>(data);
  while (len > 0) {
    ssize_t n = send(fd, p, len, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      p += n;
      len -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      ViStatus s = waitFor(fd, POLLOUT, deadline);
      if (s != VI_SUCCESS) return s;
      continue;
    }
    return statusFromErrno(errno);
  }
  return VI_SUCCESS;
}

ViStatus receiveSome(int fd, void* buf, size_t len, const Deadline& deadline, size_t& got) {
  got = 0;
  for (;;) {
    // Wait first: a receive is made when a reply is awaited, and the reply has rarely arrived
    // yet. Whatever has arrived is then taken in one call.
    ViStatus s = waitFor(fd, POLLIN, deadline);
    if (s != VI_SUCCESS) return s;
    ssize_t n = recv(fd, buf, len, MSG_DONTWAIT);
    if (n > 0) {
      got = static_cast<size_t>(n);
      return VI_SUCCESS;
    }
    if (n == 0) return VI_ERROR_CONN_LOST;
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return statusFromErrno(errno);
  }
}

}  // namespace visa
