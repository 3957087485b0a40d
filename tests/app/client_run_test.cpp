// A complete run of the real client under a terminal: the bytes on the wire and on the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <thread>

#include "client_harness.h"

using namespace client_tests;

namespace {

std::string expectedListing() {
  std::string out;
  char line[128];
  for (int i = 0; i < 101; ++i) {
    std::snprintf(line, sizeof line, "%d MHz\tRe: %f\tIm: %f\r\r\n", 100 + 119 * i, i / 100.0, -i / 200.0);
    out += line;
  }
  return out;
}

TEST(ClientRun, HelpAndVersionAnswerWithoutTheAnalyserOrTheTerminal) {
  // An analyser on the port: asking the program what it is must not reach it.
  LoopbackServer analyser([](Fd fd) { readUntilClosed(fd, 2000); }, kAnalyserPort);
  struct Case {
    const char* arg;
    std::string says;
  };
  const Case cases[] = {
      {"--version", "s11sweep " S11_VERSION "\n"},
      {"--help", "See man s11sweep (s11sweep.txt in the Windows zip).\n"},
      {"-h", "Exit status: 0 complete, 1 the analyser could not be opened, 2 the trace could not be read,\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    Process client(binaryPath("s11sweep"), {c.arg}, Process::Terminal::Pty);
    const termios before = client.terminalSettingsAtStart();
    ExitStatus st = client.wait(3000);
    EXPECT_TRUE(st.exited);
    EXPECT_EQ(st.code, 0);
    EXPECT_NE(client.output().find(c.says), std::string::npos) << client.output();
    EXPECT_TRUE(sameTerminalModes(client.terminalSettings(), before));
  }
  EXPECT_EQ(analyser.connections(), 0);
}

TEST(ClientRun, SendsTheDialogueAndPrintsTheListingByteForByte) {
  ScriptedAnalyser analyser("0,\"No error\"\n", "1\n", knownTraceBlock());
  auto client = startClient();
  ASSERT_TRUE(client->waitFor("12000 MHz\tRe: 1.000000\tIm: -0.500000\r\r\n", 5000)) << client->output();

  const std::string screen = "Error: 0,\"No error\"\r\n\r\r\nData ready\r\r\n" + expectedListing();
  EXPECT_EQ(client->output(), screen);
  EXPECT_EQ(analyser.received(), kSetupCommands + kSweepCommands + kDataCommands);
  EXPECT_EQ((kSetupCommands + kSweepCommands + kDataCommands).size(), 372u);

  // Then it waits for a key, with no prompt, and ends with status 0 once it has one. The sleep
  // gives a prompt or an early end the time to show.
  ASSERT_TRUE(waitForTheKeyWait(*client));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(client->running());
  client->type("x");
  ExitStatus st = client->wait(3000);
  EXPECT_TRUE(st.exited);
  EXPECT_EQ(st.code, 0);
  EXPECT_EQ(client->output(), screen);
}

TEST(ClientRun, MeasuresTheSimulatedAnalyser) {
  Simulator sim({"--sweep-time-scale", "1"}, kAnalyserPort);
  auto client = startClient();
  ASSERT_TRUE(waitForListingEnd(*client)) << client->output();
  client->type("q");
  EXPECT_EQ(client->wait(3000).code, 0);

  const std::string& out = client->output();
  EXPECT_EQ(out.find("Error: 0,\"No error\"\r\n\r\r\nData ready\r\r\n100 MHz\tRe: "), 0u) << out;
  EXPECT_EQ(countOf(out, " MHz\tRe: "), 101);
  // Every point is a passive reflection: |S11| <= 1.
  size_t at = 0;
  int points = 0;
  while ((at = out.find(" MHz\tRe: ", at)) != std::string::npos) {
    double re = 0, im = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + at, " MHz\tRe: %lf\tIm: %lf", &re, &im), 2);
    EXPECT_LE(std::hypot(re, im), 1.0 + 1e-6);
    ++points;
    ++at;
  }
  EXPECT_EQ(points, 101);
}

TEST(ClientRun, WithoutATerminalItNeitherWaitsNorFails) {
  Simulator sim({"--sweep-time-scale", "0"}, kAnalyserPort);
  auto client = startClient(Process::Terminal::None);
  ExitStatus st = client->wait(5000);
  EXPECT_TRUE(st.exited);
  EXPECT_EQ(st.code, 0);
  EXPECT_EQ(countOf(client->output(), " MHz\tRe: "), 101);
  EXPECT_EQ(client->errors(), "");  // nothing on standard error
}

TEST(ClientRun, RedirectedOutputIsWrittenOutBeforeTheKeyWait) {
  // As with `s11sweep | tee trace.txt`: the listing reaches the pipe while the program waits.
  Simulator sim({"--sweep-time-scale", "0"}, kAnalyserPort);
  auto client = startClient(Process::Terminal::Pty, Process::Stdout::Pipe);
  ASSERT_TRUE(waitForListingEnd(*client)) << client->output();
  EXPECT_TRUE(client->running());
  EXPECT_EQ(countOf(client->output(), " MHz\tRe: "), 101);
  client->type(" ");
  EXPECT_EQ(client->wait(3000).code, 0);
}

}  // namespace
