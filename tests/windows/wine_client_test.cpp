// The Windows programs end to end, run under wine from Linux: the client against the Linux
// vnasim and against vnasim.exe, byte for byte against the Linux client, its exit statuses, the
// lock between two Windows clients, the key wait and the listing with a pseudo-terminal as wine's
// console, and output that cannot be written.
// scripts/test-windows.sh runs this with S11_WINDOWS_BIN naming build-windows/bin and one
// wineserver kept up for the whole run.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "client_harness.h"

using namespace client_tests;
using namespace std::chrono;

namespace {

std::string windowsBinary(const std::string& name) {
  const char* dir = std::getenv("S11_WINDOWS_BIN");
  return std::string(dir ? dir : "build-windows/bin") + "/" + name + ".exe";
}

std::string wine() {
  const char* w = std::getenv("WINE");
  return w ? w : "/usr/bin/wine";
}

std::unique_ptr<Process> startWindowsClient(Process::Terminal terminal = Process::Terminal::None,
                                            Process::Stdout out = Process::Stdout::Pipe) {
  return std::make_unique<Process>(wine(), std::vector<std::string>{windowsBinary("s11sweep")}, terminal, out);
}

// One run without a console (nothing to wait on): what it printed and how it ended.
struct Outcome {
  std::string out;
  int code;
};

Outcome runToEnd(std::unique_ptr<Process> p) {
  ExitStatus st = p->wait(20000);
  return {p->output(), st.exited ? st.code : -1};
}

// vnasim.exe on the client's port, under wine.
class WindowsSimulator {
 public:
  explicit WindowsSimulator(std::vector<std::string> args) {
    args.insert(args.begin(), {windowsBinary("vnasim"), "--port", std::to_string(kAnalyserPort), "--no-vxi11"});
    proc_ = std::make_unique<Process>(wine(), args, Process::Terminal::None);
    if (!proc_->waitFor("listening on", 10000))
      throw std::runtime_error("vnasim.exe did not start: " + proc_->output());
  }

 private:
  std::unique_ptr<Process> proc_;
};

TEST(WindowsClient, PrintsWhatTheLinuxClientPrintsAgainstEitherSimulator) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
  };
  const Case cases[] = {
      {"a complete run", {}, 0},
      {"an open device and a rejected command", {"--dut", "open", "--fault", "reject-setup"}, 0},
      {"an error entry longer than the reply buffer", {"--fault", "long-error"}, 0},
      {"half the points", {"--fault", "short-block"}, 0},
      {"a malformed block", {"--fault", "zero-length"}, 2},
      {"a connection cut mid-block", {"--fault", "cut-block"}, 2},
  };
  for (bool windowsSimulator : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (windowsSimulator ? " (vnasim.exe)" : " (vnasim)"));
      std::vector<std::string> args = c.args;
      args.insert(args.end(), {"--sweep-time-scale", "0"});
      std::unique_ptr<Simulator> linuxSim;
      std::unique_ptr<WindowsSimulator> windowsSim;
      if (windowsSimulator) windowsSim = std::make_unique<WindowsSimulator>(args);
      else linuxSim = std::make_unique<Simulator>(args, kAnalyserPort);
      Outcome onLinux = runToEnd(startClient(Process::Terminal::None, Process::Stdout::Pipe));
      Outcome onWindows = runToEnd(startWindowsClient());
      EXPECT_EQ(onLinux.code, c.code);
      EXPECT_EQ(onWindows.code, c.code);
      EXPECT_EQ(onWindows.out, onLinux.out);
      EXPECT_NE(onLinux.out.find("Data ready\r\r\n"), std::string::npos);
    }
  }
}

TEST(WindowsClient, NoAnalyserIsAFailedOpen) {
  Outcome onLinux = runToEnd(startClient(Process::Terminal::None, Process::Stdout::Pipe));
  Outcome onWindows = runToEnd(startWindowsClient());
  EXPECT_EQ(onWindows.code, 1);
  EXPECT_EQ(onWindows.out, onLinux.out);
  EXPECT_EQ(onWindows.out.find("viOpen: VI_ERROR_RSRC_NFOUND: "), 0u) << onWindows.out;
}

TEST(WindowsClient, TheLockHoldsBetweenTwoWindowsClientsAndDiesWithItsHolder) {
  Simulator sim({"--sweep-time-scale", "0"}, kAnalyserPort);
  // The first client has a console, so it holds the lock in its key wait.
  auto first = startWindowsClient(Process::Terminal::Pty, Process::Stdout::Pipe);
  ASSERT_TRUE(waitForListingEnd(*first, 20000)) << first->output();

  auto t0 = steady_clock::now();
  Outcome second = runToEnd(startWindowsClient());
  EXPECT_GE(msSince(t0), 4900);
  EXPECT_EQ(second.code, 1);
  EXPECT_EQ(second.out,
            "viOpen: VI_ERROR_RSRC_LOCKED: Another session holds the lock on this resource; it was not released in "
            "time.\r\r\n");

  first->sendSignal(SIGKILL);  // a holder that dies frees the lock
  first->wait(5000);
  Outcome third = runToEnd(startWindowsClient());
  EXPECT_EQ(third.code, 0);
  EXPECT_EQ(countOf(third.out, " MHz\tRe: "), 101);
}

TEST(WindowsClient, TheKeyWaitReadsTheConsoleAndTakesOneWholeKey) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {{"a letter", "x"}, {"cursor up", "\x1b[A"}, {"F1", "\x1bOP"}, {"Ctrl-C", "\x03"}};
  Simulator sim({"--sweep-time-scale", "0"}, kAnalyserPort);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // wine's console is the pseudo-terminal; standard output is a pipe.
    auto client = startWindowsClient(Process::Terminal::Pty, Process::Stdout::Pipe);
    ASSERT_TRUE(waitForListingEnd(*client, 20000)) << client->output();
    // A sleep: wine's console shows no terminal mode to wait for, and the client must still be
    // waiting after it.
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_TRUE(client->running());  // the listing is complete before the wait, and no prompt
    client->type(c.bytes);
    ExitStatus st = client->wait(5000);
    EXPECT_TRUE(st.exited);
    EXPECT_EQ(st.code, 0);
    EXPECT_EQ(client->unreadInput(), "");
  }
}

TEST(WindowsClient, AKeyTypedDuringTheRunEndsTheWaitAtOnce) {
  // The completion reply comes a second after the sweep; the key is typed before it.
  Simulator sim({"--sweep-time-scale", "0", "--fault", "opc-late", "1", "-v"}, kAnalyserPort);
  expectAKeyTypedDuringTheRunToEndTheWait(sim, *startWindowsClient(Process::Terminal::Pty, Process::Stdout::Pipe),
                                          10000);
}

TEST(WindowsClient, OnTheConsoleEachLineIsDrawnWhole) {
  // Standard output is the console. wine hides the cursor for every write and draws a blank that
  // arrives alone as a cursor move: written a character at a time, no " MHz" shows as text.
  Simulator sim({"--sweep-time-scale", "0"}, kAnalyserPort);
  auto client = startWindowsClient(Process::Terminal::Pty, Process::Stdout::Terminal);
  ASSERT_TRUE(client->waitFor("12000 MHz", 20000)) << client->output();
  client->drain(500);
  const std::string& out = client->output();
  EXPECT_EQ(countOf(out, " MHz"), 101);
  EXPECT_EQ(countOf(out, "Data ready"), 1);
  EXPECT_LT(countOf(out, "\x1b[?25l"), 110);  // about one write per line, not one per character
  client->type("k");
  EXPECT_EQ(client->wait(5000).code, 0);
}

TEST(WindowsClient, OutputThatCannotBeWrittenEndsWithItsOwnStatusAndCause) {
  Simulator sim({"--sweep-time-scale", "0"}, kAnalyserPort);
  Process client("/bin/sh", {"-c", "exec \"$0\" \"$1\" >/dev/full", wine(), windowsBinary("s11sweep")},
                 Process::Terminal::None);
  ExitStatus st = client.wait(20000);
  EXPECT_TRUE(st.exited);
  EXPECT_EQ(st.code, 3);
  EXPECT_EQ(client.errors(), "s11sweep: standard output: No space left on device\r\n");
}

TEST(WindowsSimulator, CtrlCStopsItCleanly) {
  // The pseudo-terminal is its console; its output goes to a pipe, unrendered.
  Process sim(wine(), {windowsBinary("vnasim"), "--port", "0", "--no-vxi11"}, Process::Terminal::Pty,
              Process::Stdout::Pipe);
  ASSERT_TRUE(sim.waitFor("listening on", 10000)) << sim.output();
  sim.type("\x03");
  ASSERT_TRUE(sim.waitFor("vnasim: stopped", 5000)) << sim.output();
  ExitStatus st = sim.wait(5000);
  EXPECT_TRUE(st.exited);
  EXPECT_EQ(st.code, 0);
}

}  // namespace
