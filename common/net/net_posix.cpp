#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "net.h"

namespace net {
namespace {

int fd(Socket s) { return static_cast<int>(s); }

}  // namespace

Status statusOf(int platformError) {
  switch (platformError) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EINTR: return Status::WouldBlock;
    case EINPROGRESS: return Status::InProgress;
    case EPIPE:
    case ECONNRESET:
    case ECONNABORTED:
    case ENOTCONN:
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH: return Status::Lost;
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM: return Status::NoDescriptors;
    default: return Status::Failed;
  }
}

bool startup() { return true; }

Socket openStream(int family) {
  int s = socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
  return s < 0 ? kNoSocket : s;
}

Status lastFailure() { return statusOf(errno); }

void closeSocket(Socket s) {
  if (s != kNoSocket) close(fd(s));
}

void shutdownBoth(Socket s) {
  if (s != kNoSocket) shutdown(fd(s), SHUT_RDWR);
}

bool setKeepAlive(Socket s, int idleSeconds, int intervalSeconds, int probes) {
  int on = 1;
  bool ok = setsockopt(fd(s), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0;
  ok = ok && setsockopt(fd(s), IPPROTO_TCP, TCP_KEEPIDLE, &idleSeconds, sizeof idleSeconds) == 0;
  ok = ok && setsockopt(fd(s), IPPROTO_TCP, TCP_KEEPINTVL, &intervalSeconds, sizeof intervalSeconds) == 0;
  ok = ok && setsockopt(fd(s), IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes) == 0;
  // Keepalive probes only an idle connection; data the peer never acknowledges would be resent
  // for a quarter of an hour. The same bound for both.
  const unsigned int userTimeoutMs = static_cast<unsigned int>((idleSeconds + intervalSeconds * probes) * 1000);
  ok = ok && setsockopt(fd(s), IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeoutMs, sizeof userTimeoutMs) == 0;
  return ok;
}

void acknowledgeAtOnce(Socket s) {
  int on = 1;
  setsockopt(fd(s), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);  // a mere speed-up: failure is harmless
}

Status startConnect(Socket s, const sockaddr* addr, int len) {
  return connect(fd(s), addr, static_cast<socklen_t>(len)) == 0 ? Status::Ok : statusOf(errno);
}

Status sendSome(Socket s, const void* data, size_t len, size_t& sent) {
  sent = 0;
  ssize_t n = send(fd(s), data, len, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (n < 0) return statusOf(errno);
  sent = static_cast<size_t>(n);
  return Status::Ok;
}

Status receiveSome(Socket s, void* buf, size_t len, size_t& got) {
  got = 0;
  ssize_t n = recv(fd(s), buf, len, MSG_DONTWAIT);
  if (n < 0) return statusOf(errno);
  if (n == 0) return Status::Closed;
  got = static_cast<size_t>(n);
  return Status::Ok;
}

Socket openDatagram(int family) {
  int s = socket(family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_UDP);
  return s < 0 ? kNoSocket : s;
}

bool bindDatagram(Socket s, const sockaddr* addr, int len) {
  return bind(fd(s), addr, static_cast<socklen_t>(len)) == 0;
}

Status receiveDatagram(Socket s, void* buf, size_t len, size_t& got, sockaddr_storage& from, int& fromLen) {
  got = 0;
  socklen_t fl = sizeof from;
  ssize_t n = recvfrom(fd(s), buf, len, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fl);
  if (n < 0) return statusOf(errno);
  got = static_cast<size_t>(n);
  fromLen = static_cast<int>(fl);
  return Status::Ok;
}

std::vector<sockaddr_in> broadcastAddresses() {
  std::vector<sockaddr_in> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET || i->ifa_broadaddr == nullptr) continue;
    if (!(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_BROADCAST) || (i->ifa_flags & IFF_LOOPBACK)) continue;
    sockaddr_in b;
    std::memcpy(&b, i->ifa_broadaddr, sizeof b);
    out.push_back(b);
  }
  freeifaddrs(list);
  return out;
}

void sendDatagram(Socket s, const void* data, size_t len, const sockaddr_storage& to, int toLen) {
  sendto(fd(s), data, len, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
         static_cast<socklen_t>(toLen));
}

bool listenOn(Socket s, const sockaddr* addr, int len, int backlog) {
  int one = 1;
  setsockopt(fd(s), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  return bind(fd(s), addr, static_cast<socklen_t>(len)) == 0 && listen(fd(s), backlog) == 0;
}

Status acceptOne(Socket listener, Socket& accepted) {
  int s = accept4(fd(listener), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (s < 0) return statusOf(errno);
  accepted = s;
  return Status::Ok;
}

int waitFor(Socket s, bool forWriting, int timeoutMs) {
  using namespace std::chrono;
  const auto end = steady_clock::now() + milliseconds(timeoutMs);
  pollfd p{fd(s), static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
  for (int wait = timeoutMs;;) {
    int n = poll(&p, 1, wait);
    if (n >= 0) return n > 0 ? 1 : 0;
    if (errno != EINTR) return -1;
    // Interrupted: wait out what is left, not the whole time again.
    if (timeoutMs >= 0)
      wait = static_cast<int>(std::max<long long>(0, duration_cast<milliseconds>(end - steady_clock::now()).count()));
  }
}

namespace {

// A receive timeout runs on the kernel's timer wheel, which rounds it up to its tick (up to
// 10 ms) and, for longer timeouts, to coarser steps of up to an eighth of the timeout. So it is
// set that much shorter than the wait asked, and the caller's own wait (a poll, whose timing is
// exact) takes the rest. Short waits are a poll from the start.
constexpr int kKernelTickMs = 10;
constexpr int kShortestWaitInReceiveMs = 50;
int receiveTimeoutFor(int waitMs) { return waitMs - waitMs / 8 - kKernelTickMs; }

bool setReceiveTimeout(Socket s, int ms) {
  timeval tv{};  // zero: without end
  if (ms > 0) {
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
  }
  return setsockopt(fd(s), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

}  // namespace

Status receiveWaiting(Socket s, void* buf, size_t len, int timeoutMs, int& timeoutSetMs, size_t& got) {
  got = 0;
  if (timeoutMs >= 0 && timeoutMs < kShortestWaitInReceiveMs) return waitThenReceive(s, buf, len, timeoutMs, got);
  if (timeoutSetMs == kReceiveTimeoutUnset) {
    const int flags = fcntl(fd(s), F_GETFL);
    if (flags < 0 || fcntl(fd(s), F_SETFL, flags & ~O_NONBLOCK) < 0)
      return waitThenReceive(s, buf, len, timeoutMs, got);
  }
  // The timeout asked shrinks a millisecond now and then; one that ends no later than asked and
  // not much sooner is kept, or the setting would cost the call that the receive saves.
  const int wanted = timeoutMs < 0 ? -1 : receiveTimeoutFor(timeoutMs);
  const bool keep =
      wanted < 0 ? timeoutSetMs == -1 : timeoutSetMs > 0 && timeoutSetMs <= wanted && timeoutSetMs >= wanted / 2;
  if (!keep) {
    if (!setReceiveTimeout(s, wanted)) {
      timeoutSetMs = kReceiveTimeoutUnset;
      return waitThenReceive(s, buf, len, timeoutMs, got);
    }
    timeoutSetMs = wanted;
  }
  const ssize_t n = recv(fd(s), buf, len, 0);
  if (n < 0) return errno == EINTR ? Status::WouldBlock : statusOf(errno);
  if (n == 0) return Status::Closed;
  got = static_cast<size_t>(n);
  return Status::Ok;
}

int waitForAny(Watch* watches, size_t n, int timeoutMs) {
  static std::vector<pollfd> fds;  // kept from call to call: the server waits once per turn
  fds.resize(n);
  for (size_t i = 0; i < n; ++i) {
    short events = static_cast<short>((watches[i].read ? POLLIN : 0) | (watches[i].write ? POLLOUT : 0));
    fds[i] = {fd(watches[i].socket), events, 0};
  }
  timespec timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
  // Signals the caller has blocked (the simulator's stop signals) arrive only during this wait,
  // so a stop request is never lost between checking for it and going to sleep.
  sigset_t unblocked;
  sigemptyset(&unblocked);
  int ready = ppoll(fds.data(), n, timeoutMs < 0 ? nullptr : &timeout, &unblocked);
  if (ready < 0) return errno == EINTR ? 0 : -1;
  for (size_t i = 0; i < n; ++i) {
    watches[i].readable = fds[i].revents & POLLIN;
    watches[i].writable = fds[i].revents & POLLOUT;
    watches[i].hungUp = fds[i].revents & (POLLHUP | POLLERR);
  }
  return ready;
}

std::string lastErrorText() { return std::strerror(errno); }

}  // namespace net
