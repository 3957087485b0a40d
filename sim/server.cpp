/*
 * Serves SCPI clients over TCP from one poll loop in front of an Instrument. After listen()
 * succeeds, each round of serve() runs the conversations that are due, sends replies, removes
 * closed connections and sleeps until a descriptor is ready or the earliest timer expires.
 * Received bytes are gathered into lines for the instrument, whose replies wait in the
 * conversation's output queue. Reading and writing only mark a connection as closing; the loop
 * later removes it in one place, so the list does not shrink while it is being walked.
 */
#include "server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

namespace sim {
namespace {

// The time base for wakeAt, notBefore and acceptPausedUntil_; a change of the wall clock does not
// disturb them.
double monotonicSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// For IPv4 any address whose top byte is 127 counts; for IPv6 only the one loopback address does,
// so an IPv4-mapped one is refused.
bool isLoopback(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET)
    return (ntohl(reinterpret_cast<const sockaddr_in&>(a).sin_addr.s_addr) >> 24) == 127;
  if (a.ss_family == AF_INET6) {
    const in6_addr& x = reinterpret_cast<const sockaddr_in6&>(a).sin6_addr;
    return IN6_IS_ADDR_LOOPBACK(&x);
  }
  return false;
}

// Printable summary of a reply for the log: binary bytes as dots, long ones cut.
std::string summary(const std::string& bytes) {
  std::string s;
  for (char c : bytes.substr(0, 60)) s += (c >= 32 && c < 127) ? c : (c == '\n' ? ' ' : '.');
  if (bytes.size() > 60) s += "...";
  return s;
}

}  // namespace

struct Server::Connection {
  explicit Connection(OutputBudget* budget) : conv(budget) {}
  int fd = -1;
  Conversation conv;
  std::string in;
  bool discarding = false;  // inside an over-long line
  bool closing = false;
  // Infinity means that no run is due; a received line sets it to the current time.
  double wakeAt = std::numeric_limits<double>::infinity();
};

Server::Server(Instrument& inst, const Options& options) : inst_(inst), options_(options) {}

Server::~Server() {
  for (auto& c : conns_) close(c->fd);
  if (listenFd_ >= 0) close(listenFd_);
}

bool Server::listen(std::string& error) {
  sockaddr_storage addr{};
  socklen_t len = 0;
  if (inet_pton(AF_INET, options_.listen.c_str(), &reinterpret_cast<sockaddr_in&>(addr).sin_addr) == 1) {
    auto& a4 = reinterpret_cast<sockaddr_in&>(addr);
    a4.sin_family = AF_INET;
    a4.sin_port = htons(static_cast<uint16_t>(options_.port));
    len = sizeof a4;
  } else if (inet_pton(AF_INET6, options_.listen.c_str(), &reinterpret_cast<sockaddr_in6&>(addr).sin6_addr) == 1) {
    auto& a6 = reinterpret_cast<sockaddr_in6&>(addr);
    a6.sin6_family = AF_INET6;
    a6.sin6_port = htons(static_cast<uint16_t>(options_.port));
    len = sizeof a6;
  } else {
    error = "--listen needs a numeric IPv4 or IPv6 address, not " + options_.listen;
    return false;
  }
  // Tested before the socket is created, so a refused address is never opened.
  if (!isLoopback(addr) && !options_.allowRemote) {
    error = options_.listen + " is not a loopback address; add --allow-remote to listen there";
    return false;
  }
  listenFd_ = socket(addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  int one = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(listenFd_, 16) != 0) {
    error = "cannot listen on " + options_.listen + ":" + std::to_string(options_.port) + ": " + std::strerror(errno);
    return false;
  }
  // With port 0 the system picks a free port, so the real one is read back from the socket.
  sockaddr_storage bound{};
  socklen_t blen = sizeof bound;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &blen);
  port_ = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in&>(bound).sin_port
                                           : reinterpret_cast<sockaddr_in6&>(bound).sin6_port);
  return true;
}

void Server::log(int id, const char* dir, const std::string& text) {
  if (!options_.verbose) return;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t{};
  localtime_r(&ts.tv_sec, &t);
  std::fprintf(stderr, "%02d:%02d:%02d.%03ld #%d %s %s\n", t.tm_hour, t.tm_min, t.tm_sec, ts.tv_nsec / 1000000, id,
               dir, text.c_str());
}

bool Server::accepting(double now) const { return conns_.size() < kMaxConnections && now >= acceptPausedUntil_; }

void Server::accept() {
  // Out of descriptors, the listening socket stays readable; trying again at once would spin.
  constexpr double kDescriptorRetryS = 1.0;
  // Takes all waiting clients in one go; the listening socket is non-blocking, so an empty queue
  // ends the loop through the error path.
  while (conns_.size() < kMaxConnections) {
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        log(0, "--", std::string("cannot accept: ") + std::strerror(errno) + "; waiting for a connection to close");
        acceptPausedUntil_ = monotonicSeconds() + kDescriptorRetryS;
      }
      return;
    }
    int id = nextId_++;
    if (inst_.hangsUpOnAccept()) {
      log(id, "--", "hung up on purpose");
      close(fd);
      continue;
    }
    int one = 1;
    // Without this, a short reply could be held back until the client acknowledges earlier data.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto c = std::make_unique<Connection>(&budget_);
    c->fd = fd;
    c->conv.id = id;
    log(id, "--", "connected");
    conns_.push_back(std::move(c));
  }
}

void Server::readFrom(Connection& c, double now) {
  // One receive at a time, and none while the lines already queued are more than the parser
  // holds: the rest waits in the socket, and TCP holds the client back.
  if (!c.conv.mayReceive()) return;
  char buf[16384];
  ssize_t n = recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    c.closing = true;
    c.conv.dropOutput();  // nobody is left to read them
    return;
  }
  // When recv had nothing to give, n is -1 and the loop does not run.
  for (ssize_t i = 0; i < n; ++i) {
    char ch = buf[i];
    if (ch == '\n') {
      if (!c.discarding) {
        log(c.conv.id, "<", c.in);
        inst_.receiveLine(c.conv, std::move(c.in));
        c.wakeAt = now;
      }
      c.in.clear();
      c.discarding = false;
      continue;
    }
    if (c.discarding) continue;
    // A line of exactly kMaxLineBytes is still accepted; one more byte drops it. It is reported
    // once, then everything up to the next LF is skipped.
    if (c.in.size() >= kMaxLineBytes) {
      inst_.reportOverlongLine(kMaxLineBytes);
      log(c.conv.id, "<", "(over-long line dropped)");
      c.in.clear();
      c.in.shrink_to_fit();
      c.discarding = true;
      continue;
    }
    c.in += ch;
  }
}

void Server::writeTo(Connection& c, double now) {
  // Only the front chunk is looked at: one whose time has not come holds back those behind it,
  // which keeps replies in order.
  while (!c.conv.out().empty() && c.conv.out().front().notBefore <= now) {
    const OutChunk& chunk = c.conv.out().front();
    if (!chunk.bytes.empty()) {
      // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE that
      // could end the process.
      ssize_t n = send(c.fd, chunk.bytes.data(), chunk.bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
        c.closing = true;
        return;
      }
      if (options_.verbose)
        log(c.conv.id, ">", summary(chunk.bytes.substr(0, static_cast<size_t>(n))) + " (" + std::to_string(n) + " bytes)");
      c.conv.sent(static_cast<size_t>(n));
      // Bytes are left after a partial send; the rest waits for POLLOUT.
      if (!chunk.bytes.empty()) return;
    }
    // Copied first, because chunk refers to the queue's front, which popChunk removes.
    bool closeAfter = chunk.closeAfter;
    c.conv.popChunk();
    if (closeAfter) {
      log(c.conv.id, "--", "closing on purpose");
      c.closing = true;
      return;
    }
  }
}

void Server::serve(volatile std::sig_atomic_t& stop) {
  // ppoll installs this empty mask only while it waits. A signal the caller keeps blocked is then
  // delivered during the wait, not between the test of stop and the sleep.
  sigset_t waitMask;
  sigemptyset(&waitMask);
  std::vector<pollfd> fds;
  std::uint64_t seenEvents = inst_.events();
  while (!stop) {
    double now = monotonicSeconds();
    // Refilled once per round and shared by all connections through the pointer each conversation
    // was given.
    budget_.largeRepliesLeft = 1;
    for (auto& c : conns_) {
      if (c->wakeAt <= now && !c->conv.backlogged()) c->wakeAt = inst_.run(c->conv, now);
      writeTo(*c, now);
    }
    // A sweep started or aborted by one connection: whoever waits on the sweep looks again.
    if (inst_.events() != seenEvents) {
      // Starting the next round without sleeping lets the woken conversations run at once.
      seenEvents = inst_.events();
      for (auto& c : conns_) c->wakeAt = now;
      continue;
    }
    size_t before = conns_.size();
    std::erase_if(conns_, [&](const std::unique_ptr<Connection>& c) {
      if (!c->closing) return false;
      log(c->conv.id, "--", "closed");
      close(c->fd);
      return true;
    });
    if (conns_.size() < before) acceptPausedUntil_ = 0;  // a descriptor is free again

    double next = std::numeric_limits<double>::infinity();
    const bool listening = accepting(now);
    // During a pause the listener is not polled, so the end of the pause must itself wake the
    // loop.
    if (!listening && conns_.size() < kMaxConnections) next = acceptPausedUntil_;
    // The listener keeps slot 0 even when it is not polled, so that fds[i] belongs to conns_[i -
    // 1].
    fds.assign(1, pollfd{listenFd_, static_cast<short>(listening ? POLLIN : 0), 0});
    for (auto& c : conns_) {
      // A client that does not read its replies is not read from either, so that it cannot make
      // the simulator queue output without bound; nor is one whose queued lines are not run yet.
      short events = !c->conv.backlogged() && c->conv.mayReceive() ? POLLIN : 0;
      // A backlogged conversation is not run, so its wakeAt may already be past; counting it would
      // make the loop spin.
      if (!c->conv.backlogged()) next = std::min(next, c->wakeAt);
      if (!c->conv.out().empty()) {
        if (c->conv.out().front().notBefore <= now) events |= POLLOUT;
        else next = std::min(next, c->conv.out().front().notBefore);
      }
      fds.push_back(pollfd{c->fd, events, 0});
    }
    timespec timeout{};
    timespec* wait = nullptr;
    if (std::isfinite(next)) {
      // The clock is read again because running and writing have taken time since now was set.
      double left = std::max(0.0, next - monotonicSeconds());
      timeout.tv_sec = static_cast<time_t>(left);
      // The extra nanosecond avoids waking just before the deadline: 1.25 s left gives 1 s and
      // 250000001 ns. The clamp keeps the field below the full second ppoll would reject.
      timeout.tv_nsec = static_cast<long>((left - static_cast<double>(timeout.tv_sec)) * 1e9) + 1;
      if (timeout.tv_nsec >= 1000000000) timeout.tv_nsec = 999999999;
      wait = &timeout;
    }
    int n = ppoll(fds.data(), fds.size(), wait, &waitMask);
    // A timeout or a signal goes back to the top, where stop and the due times are looked at.
    if (n <= 0) continue;
    now = monotonicSeconds();
    if (fds[0].revents & POLLIN) accept();
    // Connections accepted just now have no slot in fds and wait for the next round.
    for (size_t i = 1; i < fds.size(); ++i) {
      Connection& c = *conns_[i - 1];
      // poll reports a hang-up even when no events were asked for. readFrom would return without
      // reading here, so the loop would wake again and again unless the connection is closed.
      if ((fds[i].revents & (POLLHUP | POLLERR)) && !c.conv.mayReceive()) {
        c.closing = true;  // gone, and nothing more of it will be read: its replies have no reader
        c.conv.dropOutput();
        continue;
      }
      // A hang-up may leave unread bytes; recv delivers them first and reports the end later.
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) readFrom(c, now);
      if (fds[i].revents & POLLOUT) writeTo(c, now);
    }
  }
}

}  // namespace sim
