#pragma once
// A scripted TCP server on loopback for tests: each accepted connection is handed to the
// script on a background thread, one after another.
#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace testing_support {

class LoopbackServer {
 public:
  using Script = std::function<void(int fd)>;
  // port 0 picks a free port; family AF_INET (127.0.0.1) or AF_INET6 (::1).
  explicit LoopbackServer(Script script, int port = 0, int family = 2 /* AF_INET */);
  ~LoopbackServer();
  int port() const { return port_; }
  int connections() const { return accepted_.load(); }

 private:
  void loop();
  Script script_;
  int listenFd_ = -1;
  int port_ = 0;
  int wakeFds_[2] = {-1, -1};
  std::atomic<int> accepted_{0};
  std::thread thread_;
};

// Helpers for scripts. Each gives up after timeoutMs.
std::string readLine(int fd, int timeoutMs = 5000);           // through the LF; "" on EOF/timeout
std::string readBytes(int fd, size_t n, int timeoutMs = 5000);
std::string readUntilClosed(int fd, int timeoutMs = 5000);
void sendBytes(int fd, const std::string& bytes);

}  // namespace testing_support

namespace testing_support {
// A plain client socket to a loopback port (TCP_NODELAY on); -1 if nothing accepts.
int connectLoopback(int port);
}  // namespace testing_support
