// vnasim as a program: its socket server, its command line, and a third-party client.
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "loopback_server.h"
#include "simulator.h"

using namespace testing_support;

namespace {

std::string ask(int fd, const std::string& line) {
  sendBytes(fd, line);
  return readLine(fd, 3000);
}

TEST(SimServer, ConnectionsShareTheInstrumentButNotTheirFraming) {
  Simulator sim;
  int a = connectLoopback(sim.port());
  int b = connectLoopback(sim.port());
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  sendBytes(a, "SENS:SWE:");  // half a line on a must not mix with b's lines
  sendBytes(b, "SWE:POIN 11\r\n");
  EXPECT_EQ(ask(b, "*IDN?\n"), "Simulated,VNASIM,000001,1.0\n");
  EXPECT_EQ(ask(a, "POIN?\n"), "11\n");
  close(a);
  close(b);
}

TEST(SimServer, StopsCleanlyOnSigterm) {
  Simulator sim;
  int fd = connectLoopback(sim.port());
  sim.process().sendSignal(SIGTERM);
  ExitStatus st = sim.process().wait(3000);
  EXPECT_TRUE(st.exited);
  EXPECT_EQ(st.code, 0);
  EXPECT_NE(sim.process().output().find("stopped"), std::string::npos);
  close(fd);
}

TEST(SimServer, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* says;
  };
  const Case cases[] = {
      {{"--help"}, 0, "--sweep-time-scale"},
      {{"--listen", "0.0.0.0", "--port", "0"}, 1, "not a loopback address"},
      {{"--fault", "no-such-fault"}, 2, "unknown --fault"},
      {{"--fault", "opc-late"}, 2, "takes a number of seconds"},
      {{"--port", "70000"}, 2, "--port"},
      {{"--dut", "resistor"}, 2, "unknown --dut"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    Process p(binaryPath("vnasim"), c.args, Process::Terminal::None);
    ExitStatus st = p.wait(3000);
    EXPECT_EQ(st.code, c.code);
    EXPECT_NE((p.output() + p.errors()).find(c.says), std::string::npos) << p.output() << p.errors();
  }
}

TEST(SimServer, VerboseLogNamesCommandsAndReplies) {
  Simulator sim({"-v"});
  int fd = connectLoopback(sim.port());
  ask(fd, "*IDN?\n");
  close(fd);
  sim.process().sendSignal(SIGTERM);
  sim.process().wait(3000);
  EXPECT_NE(sim.process().errors().find("< *IDN?"), std::string::npos) << sim.process().errors();
  EXPECT_NE(sim.process().errors().find("> Simulated,VNASIM"), std::string::npos);
}

TEST(SimServer, AnswersAThirdPartyScpiClient) {
  if (system("command -v lxi >/dev/null 2>&1") != 0) {
    if (getenv("CI")) FAIL() << "lxi (Debian's lxi-tools) is not installed; scripts/install-deps.sh installs it";
    GTEST_SKIP() << "lxi (Debian's lxi-tools) is not installed";
  }
  Simulator sim;
  auto lxi = [&](const std::string& command) {
    std::string line = "lxi scpi -a 127.0.0.1 -p " + std::to_string(sim.port()) + " -r \"" + command + "\" 2>&1";
    std::string out;
    FILE* f = popen(line.c_str(), "r");
    char buf[256];
    while (f && fgets(buf, sizeof buf, f)) out += buf;
    if (f) pclose(f);
    return out;
  };
  EXPECT_EQ(lxi("*IDN?"), "Simulated,VNASIM,000001,1.0\n");
  lxi("SENS:SWE:POIN 21");
  EXPECT_EQ(lxi("SENSe:SWEep:POINts?"), "21\n");
  lxi("FREQ:STAR 50kHz");
  EXPECT_EQ(lxi("SYST:ERR?"), "-222,\"Data out of range;FREQ:STAR 50kHz\"\n");
  EXPECT_EQ(lxi("SYST:ERR?"), "0,\"No error\"\n");
}

}  // namespace
