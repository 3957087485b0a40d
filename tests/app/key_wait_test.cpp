// The key wait at the end of a run, on the client's controlling terminal.
#include <signal.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <thread>

#include "client_harness.h"

using namespace client_tests;

namespace {

// A client that has printed its listing and now waits for a key.
struct WaitingClient {
  Simulator sim{{"--sweep-time-scale", "0"}, kAnalyserPort};
  std::unique_ptr<Process> client = startClient();
  termios before = client->terminalSettingsAtStart();
  WaitingClient() {
    EXPECT_TRUE(waitForListingEnd(*client)) << client->output();
    EXPECT_TRUE(waitForTheKeyWait(*client));
  }
};

TEST(KeyWait, TerminalIsRawDuringTheWaitAndRestoredAfter) {
  WaitingClient w;
  termios during = w.client->terminalSettings();
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);
  w.client->type("y");
  ExitStatus st = w.client->wait(3000);
  EXPECT_TRUE(st.exited);
  EXPECT_EQ(st.code, 0);
  EXPECT_TRUE(sameTerminalModes(w.client->terminalSettings(), w.before));
}

// A pager's mode: keys one by one, no echo, signal keys still on.
termios pagerMode(termios t) {
  t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  t.c_cc[VMIN] = 1;
  return t;
}

TEST(KeyWait, APagerOnTheSameTerminalIsFollowedAndTheTerminalLeftAsItLeftIt) {
  // As with `s11sweep | less`: the pager sets its mode before the wait starts and restores the
  // cooked mode when the user quits it, during the wait.
  Simulator sim{{"--sweep-time-scale", "0"}, kAnalyserPort};
  auto client = startClient();
  const termios cooked = client->terminalSettingsAtStart();
  client->setTerminalSettings(pagerMode(cooked));
  ASSERT_TRUE(waitForListingEnd(*client)) << client->output();
  ASSERT_TRUE(waitForTheKeyWait(*client));

  client->setTerminalSettings(cooked);      // the pager quits
  EXPECT_TRUE(waitForTheKeyWait(*client));  // the wait's own mode is back on top
  client->type("q");                        // one key, no Enter
  ExitStatus st = client->wait(3000);
  EXPECT_TRUE(st.exited);
  EXPECT_EQ(st.code, 0);
  EXPECT_TRUE(sameTerminalModes(client->terminalSettings(), cooked));
}

TEST(KeyWait, StoppedAndContinuedItWaitsForOneKeyAgain) {
  // A shell with job control runs the client as its foreground job (a stop signal is discarded
  // in a process group without one), reports the stop, reads a line as a prompt would, then
  // continues the job with fg.
  struct Case {
    const char* name;
    int stop;
    bool restoresBeforeStopping;  // SIGSTOP cannot be caught; the shell cooks the terminal itself
  };
  for (const Case& c : {Case{"SIGTSTP", SIGTSTP, true}, Case{"SIGSTOP", SIGSTOP, false}}) {
    SCOPED_TRACE(c.name);
    Simulator sim{{"--sweep-time-scale", "0"}, kAnalyserPort};
    Process shell("/bin/bash",
                  {"--norc", "-c", "set -m; \"$0\" & echo \"job:$!:\"; fg %1; echo stopped; read -r _; fg %1",
                   binaryPath("s11sweep")},
                  Process::Terminal::Pty);
    const termios before = shell.terminalSettingsAtStart();
    ASSERT_TRUE(waitForListingEnd(shell)) << shell.output();
    ASSERT_TRUE(waitForTheKeyWait(shell));
    const size_t at = shell.output().find("job:");
    ASSERT_NE(at, std::string::npos);
    const pid_t client = static_cast<pid_t>(std::stol(shell.output().substr(at + 4)));

    kill(client, c.stop);
    ASSERT_TRUE(shell.waitFor("stopped", 3000)) << shell.output();
    if (c.restoresBeforeStopping) {
      EXPECT_TRUE(sameTerminalModes(shell.terminalSettings(), before));
    }
    shell.setTerminalSettings(before);  // the shell's own mode while the job is stopped
    shell.type("\n");                   // "fg"
    EXPECT_TRUE(waitForTheKeyWait(shell));
    shell.type("k");  // one key, no Enter
    ExitStatus st = shell.wait(3000);
    EXPECT_TRUE(st.exited);
    EXPECT_EQ(st.code, 0);  // fg's status: the client's own
    EXPECT_EQ(shell.unreadInput(), "");
    EXPECT_TRUE(sameTerminalModes(shell.terminalSettings(), before));
  }
}

TEST(KeyWait, WithoutAControllingTerminalItWaitsOnStandardInput) {
  // A session of its own: /dev/tty cannot be opened, but standard input is the terminal.
  Simulator sim{{"--sweep-time-scale", "0"}, kAnalyserPort};
  Process client("/usr/bin/setsid", {"--wait", binaryPath("s11sweep")}, Process::Terminal::Pty);
  const termios before = client.terminalSettingsAtStart();
  ASSERT_TRUE(waitForListingEnd(client)) << client.output();
  EXPECT_TRUE(waitForTheKeyWait(client));
  EXPECT_TRUE(client.running());
  client.type("k");
  ExitStatus st = client.wait(3000);
  EXPECT_TRUE(st.exited);
  EXPECT_EQ(st.code, 0);
  EXPECT_TRUE(sameTerminalModes(client.terminalSettings(), before));
}

TEST(KeyWait, CtrlCIsAnOrdinaryKey) {
  WaitingClient w;
  w.client->type("\x03");
  ExitStatus st = w.client->wait(3000);
  EXPECT_TRUE(st.exited);
  EXPECT_EQ(st.signal, 0);
  EXPECT_EQ(st.code, 0);
}

TEST(KeyWait, KeysThatSendSeveralBytesCountOnceAndAreConsumedWhole) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"cursor up", "\x1b[A"}, {"F5", "\x1b[15~"},      {"F1 (SS3)", "\x1bOP"},
      {"Escape", "\x1b"},      {"e acute", "\xc3\xa9"}, {"Linux console F1", "\x1b[[A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WaitingClient w;
    w.client->type(c.bytes);
    ExitStatus st = w.client->wait(3000);
    EXPECT_EQ(st.code, 0);
    EXPECT_EQ(w.client->unreadInput(), "");  // nothing left over for the shell
    EXPECT_TRUE(sameTerminalModes(w.client->terminalSettings(), w.before));
  }
}

TEST(KeyWait, OnlyOneKeyIsTaken) {
  WaitingClient w;
  w.client->type("ab");
  EXPECT_EQ(w.client->wait(3000).code, 0);
  EXPECT_EQ(w.client->unreadInput(), "b");
}

TEST(KeyWait, AKeyTypedDuringTheRunEndsTheWaitAtOnce) {
  // The completion reply comes 0.7 s after the sweep; the key is typed before it.
  Simulator sim({"--sweep-time-scale", "0", "--fault", "opc-late", "0.7", "-v"}, kAnalyserPort);
  expectAKeyTypedDuringTheRunToEndTheWait(sim, *startClient(), 5000);
}

TEST(KeyWait, ASignalDuringTheWaitRestoresTheTerminalFirst) {
  // Every kind of default action that ends the process: terminate, dump core, and the real-time
  // signals (whose numbers the C library sets at run time).
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGUSR1, SIGPIPE, SIGXCPU, SIGXFSZ, SIGPROF, SIGVTALRM,
                  SIGSYS, SIGPOLL, SIGPWR, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX}) {
    SCOPED_TRACE(sig);
    WaitingClient w;
    w.client->sendSignal(sig);
    ExitStatus st = w.client->wait(3000);
    EXPECT_FALSE(st.exited);
    EXPECT_EQ(st.signal, sig);  // it still dies of the signal, as the platform does it
    EXPECT_TRUE(sameTerminalModes(w.client->terminalSettings(), w.before));
  }
}

TEST(KeyWait, ASignalIgnoredAtStartStaysIgnored) {
  // As under nohup: a hang-up during the wait does not end the run; a key does.
  Simulator sim{{"--sweep-time-scale", "0"}, kAnalyserPort};
  Process client("/bin/sh", {"-c", "trap '' HUP; exec \"$0\"", binaryPath("s11sweep")}, Process::Terminal::Pty);
  termios before = client.terminalSettingsAtStart();
  ASSERT_TRUE(waitForListingEnd(client)) << client.output();
  ASSERT_TRUE(waitForTheKeyWait(client));
  client.sendSignal(SIGHUP);
  // A sleep: an ignored signal changes nothing there is to wait for; the client must outlast it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(client.running());
  client.type("k");
  ExitStatus st = client.wait(3000);
  EXPECT_TRUE(st.exited);
  EXPECT_EQ(st.code, 0);
  EXPECT_TRUE(sameTerminalModes(client.terminalSettings(), before));
}

}  // namespace
