/*
 * Runs a test's script against real TCP connections and gives tests reads and writes with time
 * limits. The constructor listens, learns the port and starts a thread, which accepts a
 * connection, runs the script on it and closes it before taking the next. The destructor raises an
 * atomic flag that this thread polls, joins it and then closes the listener. The functions that
 * return received text share receive, where 0 bytes stands for a timeout, a close and an error
 * alike.
 */
#include "loopback_server.h"

#include <stdexcept>

namespace testing_support {
namespace {

// How often the accepting thread looks whether the server is being torn down.
constexpr int kStopCheckMs = 20;

bool bindLoopback(Fd s, int port, int family) {
  if (family == AF_INET6) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    a.sin6_port = htons(static_cast<uint16_t>(port));
    return net::listenOn(s, reinterpret_cast<sockaddr*>(&a), sizeof a, 8);
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  return net::listenOn(s, reinterpret_cast<sockaddr*>(&a), sizeof a, 8);
}

// Receives what is there after waiting up to timeoutMs; 0 bytes on timeout or a closed peer.
size_t receive(Fd fd, char* buf, size_t len, int timeoutMs) {
  for (;;) {
    if (net::waitFor(fd, false, timeoutMs) <= 0) return 0;
    size_t got = 0;
    net::Status st = net::receiveSome(fd, buf, len, got);
    // Nothing was there after all: wait again, with the full timeoutMs.
    if (st == net::Status::WouldBlock) continue;
    return st == net::Status::Ok ? got : 0;
  }
}

}  // namespace

LoopbackServer::LoopbackServer(Script script, int port, int family) : script_(std::move(script)) {
  listener_ = net::openStream(family);
  if (listener_ == net::kNoSocket || !bindLoopback(listener_, port, family)) {
    net::closeSocket(listener_);
    throw std::runtime_error("test server cannot listen");
  }
  // With port 0 the system picks the port, so the number is read back from the listening socket,
  // before the thread starts.
  port_ = net::localPort(listener_);
  thread_ = std::thread([this] { loop(); });
}

LoopbackServer::~LoopbackServer() {
  // Must come before the join, or the loop would not end. A script still running has to return
  // first, so the join can outlast kStopCheckMs.
  stop_ = true;
  thread_.join();
  net::closeSocket(listener_);
}

void LoopbackServer::loop() {
  while (!stop_) {
    if (net::waitFor(listener_, false, kStopCheckMs) <= 0) continue;
    Fd fd = net::kNoSocket;
    if (net::acceptOne(listener_, fd) != net::Status::Ok) continue;
    net::setNoDelay(fd, true);
    ++accepted_;
    script_(fd);
    net::closeSocket(fd);
    ++finished_;
  }
}

std::string readLine(Fd fd, int timeoutMs) {
  std::string line;
  char c;
  // One byte at a time, so that whatever follows the LF stays in the socket for the next read. The
  // timeout starts anew for each byte.
  while (receive(fd, &c, 1, timeoutMs) == 1) {
    line += c;
    if (c == '\n') return line;
  }
  return line;
}

std::string readBytes(Fd fd, size_t n, int timeoutMs) {
  std::string out;
  char buf[4096];
  while (out.size() < n) {
    // Asks for no more than is missing: with n = 5000, at most 4096 bytes first and, if all of
    // them come, 904 next.
    size_t got = receive(fd, buf, n - out.size() < sizeof buf ? n - out.size() : sizeof buf, timeoutMs);
    if (got == 0) break;
    out.append(buf, got);
  }
  return out;
}

std::string readUntilClosed(Fd fd, int timeoutMs) {
  std::string out;
  char buf[4096];
  for (size_t got; (got = receive(fd, buf, sizeof buf, timeoutMs)) > 0;) out.append(buf, got);
  return out;
}

std::string readSome(Fd fd, int timeoutMs) {
  char buf[4096];
  return std::string(buf, receive(fd, buf, sizeof buf, timeoutMs));
}

bool closedUnanswered(Fd fd, int timeoutMs) {
  char c = 0;
  size_t got = 0;
  while (net::waitFor(fd, false, timeoutMs) > 0) {
    net::Status st = net::receiveSome(fd, &c, 1, got);
    if (st == net::Status::Closed || st == net::Status::Lost) return true;
    if (st == net::Status::Ok) return false;
  }
  return false;
}

bool sendBytes(Fd fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    size_t n = 0;
    net::Status st = net::sendSome(fd, bytes.data() + done, bytes.size() - done, n);
    if (st == net::Status::WouldBlock) {
      if (net::waitFor(fd, true, 10000) <= 0) return false;
      continue;
    }
    if (st != net::Status::Ok) return false;
    done += n;
  }
  return true;
}

Fd connectLoopback(int port) {
  if (!net::startup()) return net::kNoSocket;
  Fd fd = net::openStream(AF_INET);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  net::Status st = net::startConnect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  // If this wait times out, st stays InProgress and the connect counts as failed below.
  if (st == net::Status::InProgress && net::waitFor(fd, true, 5000) > 0) st = net::connectResult(fd);
  if (st != net::Status::Ok) {
    net::closeSocket(fd);
    return net::kNoSocket;
  }
  net::setNoDelay(fd, true);
  return fd;
}

void closeFd(Fd fd) { net::closeSocket(fd); }

int freePort() {
  net::startup();
  Fd probe = net::openStream(AF_INET);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // sin_port is still 0, so the system chooses the port; -1 if listening fails.
  int port = net::listenOn(probe, reinterpret_cast<sockaddr*>(&a), sizeof a, 1) ? net::localPort(probe) : -1;
  net::closeSocket(probe);
  return port;
}

}  // namespace testing_support
