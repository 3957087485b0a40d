// Every way the analyser can fail the client: what it prints, how it ends and how long it takes.
#include <signal.h>

#include <gtest/gtest.h>

#include <thread>

#include "client_harness.h"

using namespace client_tests;
using namespace std::chrono;

namespace {

const std::string kNoError = "Error: 0,\"No error\"\r\n\r\r\n";
const std::string kReady = "Data ready\r\r\n";
const std::string kTimeoutText = "VI_ERROR_TMO: The timeout expired before the operation completed.";
const std::string kLostText = "VI_ERROR_CONN_LOST: The connection to the instrument was lost.";

TEST(ClientFaults, NoAnalyserIsAFailedOpenThatWaitsForAKey) {
  auto client = startClient();
  ASSERT_TRUE(client->waitFor("\r\r\n", 3000));
  EXPECT_EQ(client->output(),
            "viOpen: VI_ERROR_RSRC_NFOUND: The resource is not present: nothing accepted the connection at that "
            "address.\r\r\n");
  ASSERT_TRUE(waitForTheKeyWait(*client));
  // A sleep: waiting for a key means nothing ends it meanwhile.
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_TRUE(client->running());
  client->type("n");
  ExitStatus st = client->wait(3000);
  EXPECT_TRUE(st.exited);
  EXPECT_EQ(st.code, 1);
}

TEST(ClientFaults, ASecondClientWaitsForTheLockThenGivesUp) {
  Simulator sim({"--sweep-time-scale", "0"}, kAnalyserPort);
  auto first = startClient();
  ASSERT_TRUE(waitForListingEnd(*first)) << first->output();  // holds the lock in its key wait

  auto t0 = steady_clock::now();
  auto second = startClient();
  ASSERT_TRUE(second->waitFor("\r\r\n", 8000));
  EXPECT_GE(msSince(t0), 4900);
  EXPECT_EQ(second->output(),
            "viOpen: VI_ERROR_RSRC_LOCKED: Another session holds the lock on this resource; it was not released in "
            "time.\r\r\n");
  second->type("x");
  EXPECT_EQ(second->wait(3000).code, 1);

  first->type("x");
  EXPECT_EQ(first->wait(3000).code, 0);
  auto third = startClient();  // the first client's lock went with it
  EXPECT_TRUE(waitForListingEnd(*third));
  third->type("x");
  EXPECT_EQ(third->wait(3000).code, 0);
}

TEST(ClientFaults, CompletionTimeoutSkipsTheDataRequestAndEndsTheRun) {
  ScriptedAnalyser analyser("0,\"No error\"\n", "", knownTraceBlock());
  auto t0 = steady_clock::now();
  auto client = startClient();
  ExitStatus st = client->wait(15000);
  EXPECT_GE(msSince(t0), 9500);  // 5 s for *OPC?, 5 s for the block that never comes
  EXPECT_TRUE(st.exited);
  EXPECT_EQ(st.code, 2);
  EXPECT_EQ(client->output(), kNoError + kReady + "Trace read failed: " + kTimeoutText + "\r\r\n");
  EXPECT_EQ(analyser.received(), kSetupCommands + kSweepCommands);
}

TEST(ClientFaults, AFailedErrorQueryShowsAnEmptyEntryAndTheRunGoesOn) {
  ScriptedAnalyser analyser("", "1\n", knownTraceBlock());
  auto client = startClient();
  ASSERT_TRUE(waitForListingEnd(*client, 9000)) << client->output();
  EXPECT_EQ(client->output().find("Error: \r\r\n" + kReady + "100 MHz\t"), 0u) << client->output();
  client->type("x");
  EXPECT_EQ(client->wait(3000).code, 0);
}

struct BadReply {
  const char* name;
  std::vector<std::string> simArgs;  // empty: a scripted analyser sends scripted instead
  std::string scripted;
  std::string screen;  // everything printed
  long long atLeastMs;
};

TEST(ClientFaults, BadOrMissingTraceBlocksEndTheRunWithTheirCause) {
  const BadReply cases[] = {
      {"no data",
       {"--fault", "no-data"},
       "",
       kNoError + kReady + "Trace read failed: " + kTimeoutText + "\r\r\n",
       4900},
      {"indefinite block",
       {"--fault", "indefinite-block"},
       "",
       kNoError + kReady +
           "Trace read failed: the block has no definite length ('#' is not followed by a digit 1 to 9)\r\r\n",
       0},
      {"zero length",
       {"--fault", "zero-length"},
       "",
       kNoError + kReady + "Trace read failed: the block carries no data (its length is 0)\r\r\n",
       0},
      {"no block header",
       {"--fault", "bad-header"},
       "",
       kNoError + kReady + "Trace read failed: the reply is not a binary block (it does not start with '#')\r\r\n",
       0},
      {"cut mid-block",
       {"--fault", "cut-block"},
       "",
       kNoError + kReady + "Trace read failed: " + kLostText + "\r\r\n",
       0},
      {"late completion reply",
       {"--fault", "opc-late", "7"},
       "",
       kNoError + kReady + "Trace read failed: the reply is not a binary block (it does not start with '#')\r\r\n",
       6900},
      {"hang-up",
       {"--fault", "hang-up"},
       "",
       "Error: \r\r\n" + kReady + "Trace read failed: " + kLostText + "\r\r\n",
       0},
      {"larger than the buffer",
       {},
       "#516000" + std::string(16001, 'x'),
       kNoError + kReady + "Trace read failed: the block is larger than the trace buffer (more than 15999 bytes)\r\r\n",
       0},
      {"negative length",
       {},
       "#3-16" + std::string(20, 'x'),
       kNoError + kReady + "Trace read failed: the block's length field is not all digits\r\r\n",
       0},
      {"NUL among the length digits",
       {},
       std::string("#41\0"
                   "16",
                   6) +
           knownTraceBlock().substr(6),
       kNoError + kReady + "Trace read failed: the block's length field is not all digits\r\r\n",
       0},
  };
  for (const BadReply& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Simulator> sim;
    std::unique_ptr<ScriptedAnalyser> scripted;
    if (!c.simArgs.empty()) {
      std::vector<std::string> args = c.simArgs;
      args.insert(args.end(), {"--sweep-time-scale", "0"});
      sim = std::make_unique<Simulator>(args, kAnalyserPort);
    } else {
      scripted = std::make_unique<ScriptedAnalyser>("0,\"No error\"\n", "1\n", c.scripted);
    }
    auto t0 = steady_clock::now();
    auto client = startClient();
    ExitStatus st = client->wait(15000);  // no key wait on this path
    EXPECT_GE(msSince(t0), c.atLeastMs);
    EXPECT_TRUE(st.exited);
    EXPECT_EQ(st.code, 2);
    EXPECT_EQ(client->output(), c.screen);
  }
}

TEST(ClientFaults, AnalyserQuirksThatStillGiveAListing) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string errorLine;
    std::string lastLineValues;  // "" when the last point is real data
  };
  const std::string longEntry =
      "-222,\"Data out of range;SOURce:POWer -10 is beyond the present limit of port 1; the source power level is "
      "restricted by the att";
  const Case cases[] = {
      {"block in small pieces", {"--fault", "trickle"}, kNoError, ""},
      {"half the points", {"--fault", "short-block"}, kNoError, "Re: 0.000000\tIm: 0.000000\r\r\n"},
      {"a rejected set-up command", {"--fault", "reject-setup"}, "Error: -222,\"Data out of range\"\r\n\r\r\n", ""},
      {"an error entry longer than the reply buffer", {"--fault", "long-error"}, "Error: " + longEntry + "\r\r\n", ""},
  };
  ASSERT_EQ(longEntry.size(), 127u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--sweep-time-scale", "0"});
    Simulator sim(args, kAnalyserPort);
    auto client = startClient();
    ASSERT_TRUE(waitForListingEnd(*client)) << client->output();
    ASSERT_TRUE(waitForTheKeyWait(*client));
    client->type("x");
    EXPECT_EQ(client->wait(3000).code, 0);
    const std::string& out = client->output();
    EXPECT_EQ(out.find(c.errorLine + kReady + "100 MHz\tRe: "), 0u) << out;
    EXPECT_EQ(countOf(out, " MHz\tRe: "), 101);
    if (!c.lastLineValues.empty()) {
      EXPECT_EQ(out.substr(out.size() - c.lastLineValues.size()), c.lastLineValues);
      EXPECT_NE(out.find("6050 MHz\tRe: 0.000000\tIm: 0.000000\r\r\n"), std::string::npos);  // first missing
      EXPECT_EQ(out.find("5931 MHz\tRe: 0.000000\tIm: 0.000000"), std::string::npos);        // last supplied
    }
  }
}

TEST(ClientFaults, ALongErrorEntryIsDrainedWhateverBytesItHolds) {
  // A NUL early in the entry ends the printed text there, but the whole line is still read away,
  // so the completion query gets its own reply and the listing follows.
  const std::string entry = std::string("-222,\"bad\0", 10) + std::string(200, 'z') + "\"\n";
  ScriptedAnalyser analyser(entry, "1\n", knownTraceBlock());
  auto client = startClient();
  ASSERT_TRUE(waitForListingEnd(*client, 9000)) << client->output();
  EXPECT_EQ(client->output().find("Error: -222,\"bad\r\r\n" + kReady + "100 MHz\tRe: 0.000000\tIm: 0.000000\r\r\n"), 0u)
      << client->output();
  client->type("x");
  EXPECT_EQ(client->wait(3000).code, 0);
}

TEST(ClientFaults, TheDrainOfACutEntryEndsAtTheTimeoutWhileBytesKeepComing) {
  // The entry never ends: after 200 characters the analyser streams more without a line feed,
  // long past the I/O timeout. The drain gives up at the timeout; the run ends by itself.
  LoopbackServer streaming(
      [](Fd fd) {
        while (readLine(fd, 5000) != "SYSTem:ERRor?\n") {
        }
        sendBytes(fd, "-100,\"" + std::string(200, 'x'));
        const auto t0 = steady_clock::now();
        while (msSince(t0) < 30000 && sendBytes(fd, std::string(1 << 16, 'y'))) {
        }
      },
      kAnalyserPort);
  auto t0 = steady_clock::now();
  auto client = startClient();
  ExitStatus st = client->wait(15000);
  EXPECT_TRUE(st.exited) << "still draining after " << msSince(t0) << " ms";
  EXPECT_EQ(st.code, 2);
  EXPECT_EQ(client->output().find("Error: -100,\"" + std::string(121, 'x') + "\r\r\n"), 0u) << client->output();
  EXPECT_NE(client->output().find("Trace read failed: "), std::string::npos);
}

TEST(ClientFaults, OutOfDescriptorsIsInsufficientResourcesNotAMissingAnalyser) {
#ifdef S11_SANITIZED_PROGRAMS
  // UndefinedBehaviorSanitizer checks an object's type through a pipe it opens to probe memory;
  // with no descriptor left that probe fails and it reports a bad type that is not there.
  GTEST_SKIP() << "skipped in the sanitized build: its type checks need a free descriptor";
#endif
  // Four descriptors: the three standard streams and the resource lock. The key wait then cannot
  // open /dev/tty either and waits on standard input, the same terminal.
  Simulator sim({"--sweep-time-scale", "0"}, kAnalyserPort);
  Process client("/bin/sh", {"-c", "ulimit -n 4; exec \"$0\"", binaryPath("s11sweep")}, Process::Terminal::Pty);
  ASSERT_TRUE(client.waitFor("\r\r\n", 5000));
  EXPECT_EQ(client.output(),
            "viOpen: VI_ERROR_ALLOC: Insufficient system resources (sockets, memory or sessions) for the "
            "operation.\r\r\n");
  ASSERT_TRUE(waitForTheKeyWait(client));
  // A sleep: waiting for a key means nothing ends it meanwhile.
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_TRUE(client.running());
  client.type("x");
  EXPECT_EQ(client.wait(3000).code, 1);
}

TEST(ClientFaults, OutputThatCannotBeWrittenEndsWithItsOwnStatusAndCause) {
  struct Case {
    const char* name;
    bool analyser;
    std::string shell;  // runs the client as $0
    std::string cause;
  };
  const Case cases[] = {
      {"a full disk", true, "exec \"$0\" >/dev/full", "No space left on device"},
      {"a full disk after a failed open", false, "exec \"$0\" >/dev/full", "No space left on device"},
      // The reader is gone before the client starts (the shell waits for it to end); SIGPIPE
      // ignored, as some supervisors leave it.
      {"a pipe nobody reads", true, "trap '' PIPE; exec 3> >(:); wait $!; exec \"$0\" >&3 3>&-", "Broken pipe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Simulator> sim;
    if (c.analyser)
      sim = std::make_unique<Simulator>(std::vector<std::string>{"--sweep-time-scale", "0"}, kAnalyserPort);
    Process client("/bin/bash", {"--norc", "-c", c.shell, binaryPath("s11sweep")}, Process::Terminal::None);
    ExitStatus st = client.wait(9000);
    EXPECT_TRUE(st.exited);
    EXPECT_EQ(st.code, 3);
    EXPECT_EQ(client.errors(), "s11sweep: standard output: " + c.cause + "\n");
  }
}

TEST(ClientFaults, ClosedStandardStreamsNeverBecomeTheAnalyserSocket) {
  // Started with 0, 1 and 2 closed (a service, a careless supervisor): only the SCPI dialogue
  // may reach the analyser, none of the console text.
  ScriptedAnalyser analyser("0,\"No error\"\n", "1\n", knownTraceBlock());
  Process client("/bin/sh", {"-c", "exec \"$0\" <&- >&- 2>&-", binaryPath("s11sweep")}, Process::Terminal::None,
                 Process::Stdout::Pipe);
  ExitStatus st = client.wait(9000);
  EXPECT_TRUE(st.exited);
  EXPECT_EQ(st.code, 0);
  EXPECT_EQ(analyser.receivedWhenClosed(), kSetupCommands + kSweepCommands + kDataCommands);
}

}  // namespace
