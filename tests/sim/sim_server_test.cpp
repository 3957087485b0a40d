// vnasim as a program: its socket server, its command line, and a third-party client.
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "loopback_server.h"
#include "simulator.h"
#include "tcp_states.h"
#include "wait_until.h"

using namespace testing_support;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

std::string ask(Fd fd, const std::string& line) {
  sendBytes(fd, line);
  return readLine(fd, 3000);
}

TEST(SimServer, ConnectionsShareTheInstrumentButNotTheirFraming) {
  Simulator sim;
  Fd a = connectLoopback(sim.port());
  Fd b = connectLoopback(sim.port());
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  sendBytes(a, "SENS:SWE:");  // half a line on a must not mix with b's lines
  sendBytes(b, "SWE:POIN 11\r\n");
  EXPECT_EQ(ask(b, "*IDN?\n"), "Simulated,VNASIM,000001,1.0\n");
  EXPECT_EQ(ask(a, "POIN?\n"), "11\n");
  closeFd(a);
  closeFd(b);
}

TEST(SimServer, StopsCleanlyOnSigterm) {
  Simulator sim;
  Fd fd = connectLoopback(sim.port());
  sim.process().sendSignal(SIGTERM);
  ExitStatus st = sim.process().wait(3000);
  EXPECT_TRUE(st.exited);
  EXPECT_EQ(st.code, 0);
  EXPECT_NE(sim.process().output().find("stopped"), std::string::npos);
  closeFd(fd);
}

TEST(SimServer, CommandLine) {
  char dir[] = "/tmp/vnasim-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string badFile = std::string(dir) + "/bad.s1p";
  FILE* f = std::fopen(badFile.c_str(), "w");
  std::fputs("# MHz S RI R 50\n1 0.5 0.5\n2 0.5x 0\n", f);
  std::fclose(f);
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string says;
  };
  const Case cases[] = {
      {{"--help"}, 0, "--sweep-time-scale"},
      {{"--listen", "0.0.0.0", "--port", "0"}, 1, "not a loopback address"},
      {{"--fault", "no-such-fault"}, 2, "unknown --fault"},
      {{"--fault", "opc-late"}, 2, "takes a number of seconds"},
      // Nonsense is refused the same way whatever the spelling.
      {{"--fault", "opc-late=-5"}, 2, "--fault opc-late takes a number of seconds >= 0"},
      {{"--fault", "opc-late", "-5"}, 2, "--fault opc-late takes a number of seconds >= 0"},
      {{"--fault", "opc-late=nan"}, 2, "--fault opc-late takes a number of seconds >= 0"},
      {{"--fault", "opc-late", "inf"}, 2, "--fault opc-late takes a number of seconds >= 0"},
      {{"--fault", "none=3"}, 2, "--fault none takes no value"},
      {{"--sweep-time-scale", "nan"}, 2, "--sweep-time-scale takes a number >= 0"},
      {{"--sweep-time-scale", "inf"}, 2, "--sweep-time-scale takes a number >= 0"},
      {{"--noise", "-inf"}, 2, "--noise takes a level"},
      {{"--seed", "nan"}, 2, "--seed takes a whole number"},
      {{"--seed", "inf"}, 2, "--seed takes a whole number"},
      {{"--seed", "1e30"}, 2, "--seed takes a whole number"},
      {{"--seed", "18446744073709551616"}, 2, "--seed takes a whole number"},
      {{"--noise-seed", "-1"}, 2, "--noise-seed takes a whole number from 0 to 18446744073709551615"},
      {{"--help"}, 0, "--noise-seed N"},
      {{"--port", "70000"}, 2, "--port"},
      {{"--dut", "resistor"}, 2, "unknown --dut resistor: name a built-in device"},
      {{"--dut", "/no/such/file.s1p"}, 2, "--dut /no/such/file.s1p: cannot be read"},
      {{"--dut", badFile}, 2, ".s1p:3: expected a number, found '0.5x'"},
      {{"--frobnicate"}, 2, "unknown option --frobnicate"},
      {{"--version"}, 0, "vnasim " S11_VERSION "\n"},
      {{"--commands"}, 0, "[SENSe#]:FREQuency:CENTer <Hz>|MINimum|MAXimum|DEFault"},
      {{"--commands"}, 0, "*OPC   and  *OPC?"},
      {{"--commands"}, 0, "MMEMory:DATA '<file>',<block>   and  MMEMory:DATA? '<file>'"},
      {{"--commands"}, 0, "CALCulate#:MARKer#:FUNCtion:EXECute MAXimum|MINimum|TARGet|RTARget|LTARget|BFILter"},
      {{"--help"}, 0, "--storage DIR"},
      {{"--memory-budget", "255M"}, 2, "--memory-budget takes a size of at least 256M"},
      {{"--memory-budget", "1.5G"}, 2, "--memory-budget takes a size of at least 256M"},
      {{"--commands"}, 0, "SYSTem:MEMory[:CATalog]?"},
      {{"--storage", badFile + "/store"}, 2, "--storage " + badFile + "/store: "},  // a file is in the way
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    Process p(binaryPath("vnasim"), c.args, Process::Terminal::None);
    ExitStatus st = p.wait(3000);
    EXPECT_EQ(st.code, c.code);
    const std::string said = withLfLineEnds(p.output() + p.errors());
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    if (c.code == 2) {
      // A mistake on the command line is one line that names it and where to look, no usage.
      const std::string e = withLfLineEnds(p.errors());
      const std::string tail = "; try 'vnasim --help'\n";
      EXPECT_EQ(e.find('\n'), e.size() - 1) << e;
      EXPECT_TRUE(e.rfind("vnasim: ", 0) == 0 && e.size() > tail.size() &&
                  e.compare(e.size() - tail.size(), tail.size(), tail) == 0)
          << e;
      EXPECT_EQ(p.output(), "");
    }
  }
  std::remove(badFile.c_str());
  rmdir(dir);
}

TEST(SimServer, VerboseLogNamesCommandsAndReplies) {
  Simulator sim({"-v"});
  Fd fd = connectLoopback(sim.port());
  ask(fd, "*IDN?\n");
  // What a client sends never reaches the operator's terminal raw, nor whole when it is long.
  sendBytes(fd, "*ESE?\x1b]0;owned\x07\x1b[2J\r\n");
  sendBytes(fd, "*CLS " + std::string(60000, 'y') + "\n");
  ask(fd, "*OPC?\n");
  closeFd(fd);
  const std::string log = sim.stopAndTakeLog();
  EXPECT_NE(log.find("< *IDN?"), std::string::npos) << log;
  EXPECT_NE(log.find("> Simulated,VNASIM"), std::string::npos);
  EXPECT_NE(log.find("< *ESE?\\x1B]0;owned\\x07\\x1B[2J\\x0D\n"), std::string::npos) << log;
  EXPECT_NE(log.find("yyy... (cut: 60005 bytes)\n"), std::string::npos) << log;
  size_t longest = 0;
  for (size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1)
    longest = std::max(longest, end - at);
  EXPECT_LT(longest, 300u);
  for (char c : log) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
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
    Fd fd = connectLoopback(sim.port());
    ASSERT_GE(fd, 0);
    std::string junk;
    for (int k = 0; k < 4096; ++k) junk += next();
    sendBytes(fd, junk + "SENS:FREQ:STA");
    closeFd(fd);
  }
  // Lines far longer than any command, never ended.
  const std::string block(64 * 1024, 'A');
  for (int i = 0; i < 4; ++i) {
    Fd fd = connectLoopback(sim.port());
    for (int k = 0; k < 32; ++k) sendBytes(fd, block);  // 2 MiB without a line feed
    closeFd(fd);
  }
  // Data queries whose replies are never read.
  for (int i = 0; i < 3; ++i) {
    Fd fd = connectLoopback(sim.port());
    sendBytes(fd, "SWE:POIN 100001;:CALC:PAR:SEL \"Trc1\";:FORM REAL,64\n");
    std::string many;
    for (int k = 0; k < 500; ++k) many += "CALC:DATA? SDATA\n";
    sendBytes(fd, many);
    ASSERT_TRUE(waitUntil(
        "vnasim to answer", [fd] { return net::waitFor(fd, false, 0) > 0; }, seconds(10)));
    closeFd(fd);
  }
  EXPECT_TRUE(waitUntil(
      "vnasim to close its ends of the closed connections", [&] { return connectionsOpenAtTheServer(sim.port()) == 0; },
      seconds(10)));

  // Still serving, and holding no more than a few queued replies' worth of memory.
  Fd fd = connectLoopback(sim.port());
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ask(fd, "*IDN?\n"), "Simulated,VNASIM,000001,1.0\n");
  EXPECT_EQ(ask(fd, "*CLS;*RST;:SWE:POIN?\n"), "201\n");
  closeFd(fd);
  const long after = residentKiB(sim.process().pid());
  EXPECT_LT(after - before, 64 * 1024) << "before " << before << " KiB, after " << after << " KiB";
  std::printf("vnasim grew by %ld KiB\n", after - before);
}

TEST(SimServer, RefusesOverlongLinesWithAnError) {
  Simulator sim;
  Fd fd = connectLoopback(sim.port());
  sendBytes(fd, std::string(100 * 1024, 'x') + "\n");
  EXPECT_EQ(ask(fd, "SYST:ERR?\n"), "-363,\"Input buffer overrun;line longer than 65536 bytes\"\n");
  EXPECT_EQ(ask(fd, "\n*IDN?\n"), "Simulated,VNASIM,000001,1.0\n");  // an empty line, then a query
  closeFd(fd);
}

}  // namespace

namespace {

long long msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
}

TEST(SimServer, APendingCompletionQueryAnswersWhenTheSweepEndsOrIsAborted) {
  Simulator sim;
  Fd a = connectLoopback(sim.port());
  Fd b = connectLoopback(sim.port());
  // 101 points at 10 Hz: a sweep of about 10 s. The waiting client sends nothing more.
  sendBytes(a, "*RST;:INIT:CONT OFF;:SWE:POIN 101;:BAND 10;:INIT;*OPC?\n");
  ASSERT_TRUE(
      waitUntil("the sweep to start", [&] { return (std::atoi(ask(b, "STAT:OPER:COND?\n").c_str()) & 8) != 0; }));
  auto t0 = std::chrono::steady_clock::now();
  sendBytes(b, "ABOR\n");
  EXPECT_EQ(readLine(a, 5000), "1\n");
  EXPECT_LT(msSince(t0), 5000);  // long before the sweep would have ended
  // A short sweep: the answer comes when it ends, without any further input.
  sendBytes(a, "SWE:POIN 11;:BAND 10;:INIT;*OPC?\n");  // about 1.1 s
  t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(readLine(a, 5000), "1\n");
  EXPECT_GE(msSince(t0), 1000);
  closeFd(a);
  closeFd(b);
}

TEST(SimServer, ATriggerFromAnotherConnectionAnswersTheWaitingCompletionQuery) {
  Simulator sim;
  Fd a = connectLoopback(sim.port());
  Fd b = connectLoopback(sim.port());
  sendBytes(a, "*RST;:INIT:CONT OFF;:TRIG:SOUR BUS;:SWE:POIN 11;:INIT;*OPC?\n");
  EXPECT_EQ(readLine(a, 300), "");  // armed, waiting for the trigger
  EXPECT_EQ(ask(b, "STAT:OPER:COND?\n"), "32\n");
  sendBytes(b, "*TRG\n");
  EXPECT_EQ(readLine(a, 5000), "1\n");
  EXPECT_EQ(ask(b, "STAT:OPER:COND?;EVEN?;:SYST:ERR?\n"), "0;40;0,\"No error\"\n");
  closeFd(a);
  closeFd(b);
}

TEST(SimServer, CommandsBeyondWhatIsQueuedAreHeldBackNotDropped) {
  Simulator sim;
  Fd fd = connectLoopback(sim.port());
  constexpr int kLines = 5000;
  // Sent all at once by one thread while the replies are read by another: the simulator stops
  // reading while its queue is full, and TCP holds the writer back.
  std::thread writer([fd] {
    std::string all;
    for (int i = 0; i < kLines; ++i) all += "*OPC;*ESR?\n";
    sendBytes(fd, all);
  });
  int answered = 0;
  for (; answered < kLines; ++answered)
    if (readLine(fd, 5000) != "1\n") break;
  writer.join();
  EXPECT_EQ(answered, kLines);
  EXPECT_EQ(ask(fd, "SYST:ERR?\n"), "0,\"No error\"\n");
  closeFd(fd);
}

TEST(SimServer, AHundredClientsThatNeverReadNeitherGrowItNorSlowAHealthyOne) {
  Simulator sim;
  const long before = residentKiB(sim.process().pid());
  Fd healthy = connectLoopback(sim.port());
  ASSERT_EQ(ask(healthy, "*IDN?\n"), "Simulated,VNASIM,000001,1.0\n");
  std::vector<Fd> greedy;
  std::thread abuse([&] {
    for (int i = 0; i < 100; ++i) {
      Fd fd = connectLoopback(sim.port());
      // 100,001 points: 1.6 MB a reply, three replies each, never read.
      sendBytes(fd,
                "SWE:POIN 100001;:FORM REAL,64;:CALC:PAR:SEL 'Trc1'\n"
                "CALC:DATA? SDATA\nCALC:DATA? SDATA\nCALC:DATA? SDATA\n");
      greedy.push_back(fd);
    }
  });
  // The healthy client asks all the while, and afterwards. (The error queue is the instrument's:
  // it shows that greedy replies were refused once the budget had no room for them.)
  long worstMs = 0;
  for (int i = 0; i < 40; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(ask(healthy, "*IDN?;*OPC?\n"), "Simulated,VNASIM,000001,1.0;1\n");
    worstMs = std::max(worstMs, static_cast<long>(msSince(t0)));
    std::this_thread::sleep_for(milliseconds(50));  // a sleep: the asks are spread over the abuse
  }
  abuse.join();
  ASSERT_EQ(greedy.size(), 100u);
  for (Fd fd : greedy) ASSERT_GE(fd, 0);
  EXPECT_TRUE(waitUntil("vnasim to take in every greedy client's queries",
                        [&] { return unacceptedConnections(sim.port()) == 0 && unreadBytes(sim.port()) == 0; }));
  const long grown = residentKiB(sim.process().pid()) - before;
  std::printf("100 greedy clients: vnasim grew by %ld KiB; slowest healthy reply %ld ms\n", grown, worstMs);
  EXPECT_LT(grown, 64 * 1024);
  // A hang check; the figure is printed above. Emulated, one 100001-point sweep measured and
  // corrected alone takes about a second (arm64) or two (s390x) of the healthy client's wait.
  EXPECT_LT(worstMs, runsEmulated("vnasim") ? 10000 : 2000);
  for (Fd fd : greedy) closeFd(fd);
  EXPECT_EQ(ask(healthy, "*RST;:SWE:POIN?\n"), "201\n");
  closeFd(healthy);
}

long cpuTicks(pid_t pid) {
  FILE* f = fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!f) return -1;
  char buf[1024];
  size_t n = fread(buf, 1, sizeof buf - 1, f);
  fclose(f);
  buf[n] = '\0';
  const char* p = strrchr(buf, ')');  // the name may hold blanks; the fields follow it
  long utime = 0, stime = 0;
  if (!p || sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime, &stime) != 2) return -1;
  return utime + stime;
}

TEST(SimServer, OutOfDescriptorsItWaitsInsteadOfSpinning) {
  // -v: its log says when it has run out.
  Process sim("/bin/sh", {"-c", "ulimit -n 16 && exec \"$0\" --port 0 --no-vxi11 -v", binaryPath("vnasim")},
              Process::Terminal::None);
  ASSERT_TRUE(sim.waitFor("\n", 5000));
  const std::string marker = "listening on 127.0.0.1:";
  ASSERT_NE(sim.output().find(marker), std::string::npos) << sim.output() << sim.errors();
  const int port = std::stoi(sim.output().substr(sim.output().find(marker) + marker.size()));
  constexpr int kClients = 24;  // more than it may open
  std::vector<Fd> fds;
  fds.reserve(kClients);
  for (int i = 0; i < kClients; ++i) fds.push_back(connectLoopback(port));
  ASSERT_TRUE(sim.waitFor("cannot accept", 5000, Process::Stream::Errors)) << sim.errors();
  const long ticks = cpuTicks(sim.pid());
  std::this_thread::sleep_for(seconds(1));  // a sleep: the time over which it must stay idle
  const long used = cpuTicks(sim.pid()) - ticks;
  EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 4) << "vnasim used " << used << " ticks in one second";
  for (Fd fd : fds) closeFd(fd);
  Fd fd = connectLoopback(port);
  EXPECT_EQ(ask(fd, "*IDN?\n"), "Simulated,VNASIM,000001,1.0\n");  // accepting again
  closeFd(fd);
  sim.sendSignal(SIGTERM);
  EXPECT_EQ(sim.wait(5000).code, 0);
}

}  // namespace

namespace {

// Abuse that once locked clients out or grew vnasim without bound: each is shown with a small
// fixture, and a healthy client must be served through it.

TEST(SimAbuse, ALineOfManyLargeQueriesIsRefusedPastTheBudgetAndOthersAreServed) {
  Simulator sim;
  const long before = residentKiB(sim.process().pid());
  Fd greedy = connectLoopback(sim.port());
  sendBytes(greedy, "SENS:SWE:POIN 36000;:FORM ASC\n");
  std::string line = "SENS:FREQ:DATA?";
  while (line.size() < 65000) line += ";DATA?";
  sendBytes(greedy, line + "\n");  // about 10,800 replies of 600 kB: far past the budget
  Fd healthy = connectLoopback(sim.port());
  EXPECT_EQ(ask(healthy, "*IDN?\n"), "Simulated,VNASIM,000001,1.0\n");
  // The greedy line's response is cut at the budget: refused units leave errors, not replies.
  std::string got;
  for (std::string piece; (piece = readSome(greedy, 10000)).size() > 0;) {
    got += piece;
    if (got.back() == '\n') break;
  }
  const long grown = residentKiB(sim.process().pid()) - before;
  std::printf("one line of many large queries: %zu bytes answered, vnasim grew by %ld KiB\n", got.size(), grown);
  EXPECT_LE(got.size(), 16u * 1024 * 1024);
  EXPECT_GT(got.size(), 8u * 1024 * 1024);
  EXPECT_LT(grown, 128 * 1024);  // the fault grew it by gigabytes
  EXPECT_EQ(ask(greedy, "SYST:ERR?\n").substr(0, 20), "-225,\"Out of memory;");
  closeFd(greedy);
  closeFd(healthy);
}

TEST(SimAbuse, ClientsThatNeverReadCannotSilenceAnotherClientsLargeQuery) {
  Simulator sim;
  std::vector<Fd> greedy;
  for (int i = 0; i < 3; ++i) {
    greedy.push_back(connectLoopback(sim.port()));
    // 16 MB of ASCII stimulus values each, never read: the output budget fills.
    sendBytes(greedy.back(),
              "SENS:SWE:POIN 100001;:FORM ASC\nSENS:FREQ:DATA?;DATA?;DATA?;DATA?;DATA?;DATA?;DATA?;DATA?\n");
  }
  // A sleep: vnasim does not say when its output budget is full; this gives it the time to fill.
  std::this_thread::sleep_for(milliseconds(500));
  Fd asker = connectLoopback(sim.port());
  sendBytes(asker, "SENS:FREQ:DATA?\n");
  // Served when the budget frees, or refused with an error the asker can read: never silence.
  const std::string first = readSome(asker, 5000);
  if (first.empty()) {
    EXPECT_EQ(ask(asker, "SYST:ERR?\n").substr(0, 20), "-225,\"Out of memory;");
  } else {
    EXPECT_TRUE(first[0] >= '0' && first[0] <= '9') << first.substr(0, 40);
  }
  for (Fd fd : greedy) closeFd(fd);
  closeFd(asker);
}

TEST(SimAbuse, WhenEverySlotIsTakenTheLongestIdleConnectionMakesRoom) {
  Simulator sim({"--vxi11-port", "0", "--portmapper-port", "0"});
  const int corePort = sim.corePort();
  ASSERT_GT(corePort, 0) << sim.process().output();
  Fd worker = connectLoopback(sim.port());  // a client at work, quiet for the moment
  EXPECT_EQ(ask(worker, "*IDN?\n"), "Simulated,VNASIM,000001,1.0\n");
  // Idle raw connections, half-sent lines and idle VXI-11 connections fill every slot.
  std::vector<Fd> held;
  for (int i = 0; i < 256; ++i) {
    held.push_back(connectLoopback(i % 3 == 2 ? corePort : sim.port()));
    ASSERT_GE(held.back(), 0);
    if (i % 3 == 1) sendBytes(held.back(), "SENS:FREQ:STA");
    if (i == 0) std::this_thread::sleep_for(milliseconds(100));  // a sleep: the first is the longest idle
  }
  ASSERT_TRUE(waitUntil("vnasim to accept every connection", [&] {
    return unacceptedConnections(sim.port()) == 0 && unacceptedConnections(corePort) == 0;
  }));
  Fd newcomer = connectLoopback(sim.port());
  EXPECT_EQ(ask(newcomer, "*IDN?\n"), "Simulated,VNASIM,000001,1.0\n");
  EXPECT_TRUE(closedUnanswered(held[0], 3000));  // closed to make room
  EXPECT_FALSE(closedUnanswered(held[255], 100));
  EXPECT_EQ(ask(worker, "*OPC?\n"), "1\n");  // a flood of sockets does not push out a client
  closeFd(worker);
  closeFd(newcomer);
  for (Fd fd : held) closeFd(fd);
}

TEST(SimAbuse, AClientWhoseFirstLineCameWithAFloodOfConnectionsIsKept) {
  constexpr int kFlood = 300;  // more than vnasim's slots, fewer than the kernel holds unaccepted
  if (listenBacklogLimit() < kFlood) GTEST_SKIP() << "net.core.somaxconn is below " << kFlood;
  // The client connected and was accepted before, or it waits in the listen queue with the flood.
  for (const bool acceptedBefore : {true, false}) {
    SCOPED_TRACE(acceptedBefore ? "accepted before the flood" : "connected with the flood");
    Simulator sim({"--vxi11-port", "0", "--portmapper-port", "0"});
    Fd client = -1;
    if (acceptedBefore) {
      client = connectLoopback(sim.port());
      ASSERT_TRUE(waitUntil("vnasim to accept the client", [&] { return unacceptedConnections(sim.port()) == 0; }));
    }
    // Held still, vnasim finds the client's first line and more connections than it has slots
    // waiting together when it goes on.
    sim.process().sendSignal(SIGSTOP);
    ASSERT_TRUE(sim.process().waitUntilStopped(5000));
    if (!acceptedBefore) client = connectLoopback(sim.port());
    sendBytes(client, "*IDN?\n");
    std::vector<Fd> flood(kFlood);
    for (Fd& fd : flood) fd = connectLoopback(sim.port());
    sim.process().sendSignal(SIGCONT);
    EXPECT_EQ(readSome(client, 5000), "Simulated,VNASIM,000001,1.0\n");
    EXPECT_EQ(ask(client, "*OPC?\n"), "1\n");  // still connected: the flood made room among itself
    closeFd(client);
    for (Fd fd : flood) closeFd(fd);
  }
}

TEST(SimAbuse, EveryAcceptedConnectionHasTcpKeepalive) {
  if (system("command -v ss >/dev/null 2>&1") != 0) GTEST_SKIP() << "ss (Debian's iproute2) is not installed";
  Simulator sim({"--vxi11-port", "0", "--portmapper-port", "0"});
  Fd fd = connectLoopback(sim.port());
  EXPECT_EQ(ask(fd, "*IDN?\n"), "Simulated,VNASIM,000001,1.0\n");
  // The accepted end: its local port is vnasim's. ss shows its keepalive timer.
  const std::string command = "ss -Htno state established '( sport = :" + std::to_string(sim.port()) + " )'";
  std::string shown;
  char buf[512];
  FILE* p = popen(command.c_str(), "r");
  while (p && fgets(buf, sizeof buf, p)) shown += buf;
  if (p) pclose(p);
  EXPECT_NE(shown.find("timer:(keepalive,"), std::string::npos) << shown;
  closeFd(fd);
}

}  // namespace
