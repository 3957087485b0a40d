#pragma once
// A scripted TCP server on loopback for tests: each accepted connection is handed to the
// script on a background thread, one after another. Built on the project's socket layer, so the
// same tests run on Linux and on Windows.
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "net.h"

namespace testing_support {

using Fd = net::Socket;

class LoopbackServer {
 public:
  using Script = std::function<void(Fd fd)>;
  // port 0 picks a free port; family AF_INET (127.0.0.1) or AF_INET6 (::1).
  explicit LoopbackServer(Script script, int port = 0, int family = AF_INET);
  ~LoopbackServer();
  int port() const { return port_; }
  int connections() const { return accepted_.load(); }
  // Connections whose script has ended and that the server has closed: what the script did is
  // then all there is to see.
  int finished() const { return finished_.load(); }

 private:
  void loop();
  Script script_;
  Fd listener_ = net::kNoSocket;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::atomic<int> finished_{0};
  std::thread thread_;
};

// Helpers for scripts. Each gives up after timeoutMs.
std::string readLine(Fd fd, int timeoutMs = 5000);  // through the LF; "" on EOF/timeout
std::string readBytes(Fd fd, size_t n, int timeoutMs = 5000);
std::string readUntilClosed(Fd fd, int timeoutMs = 5000);
std::string readSome(Fd fd, int timeoutMs = 5000);
// Whether the peer closes the connection, sending nothing first, within timeoutMs.
bool closedUnanswered(Fd fd, int timeoutMs);  // what one receive takes, once anything is there
// Sends everything (waiting while the peer's window is full); false if the peer is gone.
bool sendBytes(Fd fd, const std::string& bytes);
// A plain client socket to a loopback port (TCP_NODELAY on); kNoSocket if nothing accepts.
Fd connectLoopback(int port);
void closeFd(Fd fd);
// A port on 127.0.0.1 that nothing listens on (it was free a moment ago).
int freePort();

}  // namespace testing_support
