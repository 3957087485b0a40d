#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <stdexcept>

namespace testing_support {

LoopbackServer::LoopbackServer(Script script, int port, int family) : script_(std::move(script)) {
  listenFd_ = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  int rc;
  if (family == AF_INET6) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    a.sin6_port = htons(static_cast<uint16_t>(port));
    setsockopt(listenFd_, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    rc = bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  } else {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    rc = bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  if (rc != 0 || listen(listenFd_, 8) != 0) throw std::runtime_error("test server cannot listen");
  sockaddr_storage b{};
  socklen_t len = sizeof b;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&b), &len);
  port_ = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(b).sin6_port
                                   : reinterpret_cast<sockaddr_in&>(b).sin_port);
  if (pipe2(wakeFds_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  thread_ = std::thread([this] { loop(); });
}

LoopbackServer::~LoopbackServer() {
  char x = 1;
  (void)!write(wakeFds_[1], &x, 1);
  thread_.join();
  close(listenFd_);
  close(wakeFds_[0]);
  close(wakeFds_[1]);
}

void LoopbackServer::loop() {
  for (;;) {
    pollfd p[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
    if (poll(p, 2, -1) < 0 && errno == EINTR) continue;
    if (p[1].revents) return;
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ++accepted_;
    script_(fd);
    close(fd);
  }
}

static bool waitReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, timeoutMs) > 0;
}

std::string readLine(int fd, int timeoutMs) {
  std::string line;
  char c;
  while (waitReadable(fd, timeoutMs) && recv(fd, &c, 1, 0) == 1) {
    line += c;
    if (c == '\n') return line;
  }
  return line;
}

std::string readBytes(int fd, size_t n, int timeoutMs) {
  std::string out;
  char buf[4096];
  while (out.size() < n && waitReadable(fd, timeoutMs)) {
    size_t want = n - out.size() < sizeof buf ? n - out.size() : sizeof buf;
    ssize_t r = recv(fd, buf, want, 0);
    if (r <= 0) break;
    out.append(buf, static_cast<size_t>(r));
  }
  return out;
}

std::string readUntilClosed(int fd, int timeoutMs) {
  std::string out;
  char buf[4096];
  while (waitReadable(fd, timeoutMs)) {
    ssize_t r = recv(fd, buf, sizeof buf, 0);
    if (r <= 0) break;
    out.append(buf, static_cast<size_t>(r));
  }
  return out;
}

void sendBytes(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace testing_support

namespace testing_support {
int connectLoopback(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}
}  // namespace testing_support
