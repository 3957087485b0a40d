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

namespace {

long residentKiB(pid_t pid) {
  FILE* f = fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  char line[256];
  long kib = -1;
  while (f && fgets(line, sizeof line, f))
    if (sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
  if (f) fclose(f);
  return kib;
}

TEST(SimServer, SurvivesAbusiveClientsWithBoundedMemory) {
  Simulator sim;
  const long before = residentKiB(sim.process().pid());
  unsigned seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<char>(seed >> 16);
  };
  // Garbage, binary and half lines, then gone.
  for (int i = 0; i < 40; ++i) {
    int fd = connectLoopback(sim.port());
    ASSERT_GE(fd, 0);
    std::string junk;
    for (int k = 0; k < 4096; ++k) junk += next();
    sendBytes(fd, junk + "SENS:FREQ:STA");
    close(fd);
  }
  // Lines far longer than any command, never ended.
  const std::string block(64 * 1024, 'A');
  for (int i = 0; i < 4; ++i) {
    int fd = connectLoopback(sim.port());
    for (int k = 0; k < 32; ++k) sendBytes(fd, block);  // 2 MiB without a line feed
    close(fd);
  }
  // Data queries whose replies are never read.
  for (int i = 0; i < 3; ++i) {
    int fd = connectLoopback(sim.port());
    sendBytes(fd, "SWE:POIN 100001;:CALC:PAR:SEL \"Trc1\";:FORM REAL,64\n");
    std::string many;
    for (int k = 0; k < 500; ++k) many += "CALC:DATA? SDATA\n";
    sendBytes(fd, many);
    usleep(300 * 1000);
    close(fd);
  }
  usleep(200 * 1000);

  // Still serving, and holding no more than a few queued replies' worth of memory.
  int fd = connectLoopback(sim.port());
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ask(fd, "*IDN?\n"), "Simulated,VNASIM,000001,1.0\n");
  EXPECT_EQ(ask(fd, "*CLS;*RST;:SWE:POIN?\n"), "201\n");
  close(fd);
  const long after = residentKiB(sim.process().pid());
  EXPECT_LT(after - before, 64 * 1024) << "before " << before << " KiB, after " << after << " KiB";
  std::printf("vnasim grew by %ld KiB\n", after - before);
}

TEST(SimServer, RefusesOverlongLinesWithAnError) {
  Simulator sim;
  int fd = connectLoopback(sim.port());
  sendBytes(fd, std::string(100 * 1024, 'x') + "\n");
  EXPECT_EQ(ask(fd, "SYST:ERR?\n"), "-363,\"Input buffer overrun;line longer than 65536 bytes\"\n");
  EXPECT_EQ(ask(fd, "\n*IDN?\n"), "Simulated,VNASIM,000001,1.0\n");  // an empty line, then a query
  close(fd);
}

}  // namespace
