/*
 * Answers questions about a port by reading the kernel's socket table afresh on each call and
 * adding up the matching rows. Rows are matched on their local address, so the client's end of a
 * connection, which has the port as its remote address, is left out.
 */
#include "tcp_states.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace testing_support {
namespace {

constexpr int kEstablished = 0x01;
constexpr int kCloseWait = 0x08;
constexpr int kListen = 0x0A;

struct Socket {
  int state;
  long rxQueue;  // unread bytes; for a listener, connections not yet accepted
};

// Calls each(socket) for every TCP socket bound to 127.0.0.1:port.
void forEachSocketOn(int port, const std::function<void(const Socket&)>& each) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  char local[32];
  // The table shows the address as a little-endian hex word and the port as four upper-case hex
  // digits: port 5025 gives 0100007F:13A1.
  std::snprintf(local, sizeof local, "0100007F:%04X", port);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, localAddress, remoteAddress, state, queues;
    fields >> slot >> localAddress >> remoteAddress >> state >> queues;
    if (localAddress != local) continue;
    const size_t colon = queues.find(':');
    if (colon == std::string::npos) continue;
    // queues is tx:rx in hex: 00000000:0000001A gives an rxQueue of 26.
    each(Socket{std::stoi(state, nullptr, 16), std::stol(queues.substr(colon + 1), nullptr, 16)});
  }
}

}  // namespace

int unacceptedConnections(int port) {
  long n = 0;
  forEachSocketOn(port, [&](const Socket& s) {
    if (s.state == kListen) n += s.rxQueue;
  });
  return static_cast<int>(n);
}

long unreadBytes(int port) {
  long n = 0;
  forEachSocketOn(port, [&](const Socket& s) {
    // In CLOSE_WAIT the client has closed its side, but bytes it sent before that may still be
    // unread.
    if (s.state == kEstablished || s.state == kCloseWait) n += s.rxQueue;
  });
  return n;
}

int connectionsOpenAtTheServer(int port) {
  int n = 0;
  forEachSocketOn(port, [&](const Socket& s) { n += s.state == kEstablished || s.state == kCloseWait; });
  return n;
}

int listenBacklogLimit() {
  std::ifstream limit("/proc/sys/net/core/somaxconn");
  int n = 0;
  return limit >> n ? n : 0;
}

}  // namespace testing_support
