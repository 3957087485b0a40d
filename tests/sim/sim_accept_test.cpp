// vnasim's accept path under a client that opens a connection per command: the kernel's count
// of connections dropped because a listen queue was full must not move. The count is the
// network namespace's, so this runs in a namespace of its own (scripts/in-private-net.sh);
// how long each cycle takes is the benchmark's (bench/accept_cycles.c).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "loopback_server.h"
#include "simulator.h"

using namespace testing_support;

namespace {

// TcpExt ListenOverflows from /proc/net/netstat (a line of names, then a line of values); -1
// when it cannot be read.
long long listenOverflows() {
  std::ifstream in("/proc/net/netstat");
  std::string names, values;
  while (std::getline(in, names) && std::getline(in, values)) {
    if (names.rfind("TcpExt:", 0) != 0) continue;
    std::istringstream n(names), v(values);
    std::string name, value;
    while (n >> name && v >> value)
      if (name == "ListenOverflows") return std::stoll(value);
  }
  return -1;
}

TEST(SimAccept, AThousandConnectSendCloseCyclesOverflowNoListenQueue) {
  Simulator sim;
  const long long before = listenOverflows();
  ASSERT_GE(before, 0) << "no ListenOverflows in /proc/net/netstat";
  for (int i = 0; i < 1000; ++i) {
    Fd fd = connectLoopback(sim.port());
    ASSERT_NE(fd, net::kNoSocket) << "cycle " << i;
    sendBytes(fd, "*CLS\n");
    closeFd(fd);  // without waiting for anything: a script that opens a connection per command
  }
  // Served throughout, and still serving.
  Fd fd = connectLoopback(sim.port());
  sendBytes(fd, "*IDN?\n");
  EXPECT_EQ(readLine(fd, 5000).rfind("Simulated,VNASIM", 0), 0u);
  closeFd(fd);
  EXPECT_EQ(listenOverflows(), before);
}

}  // namespace
