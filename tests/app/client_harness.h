#pragma once
// What the client tests share: the analyser port, the dialogue the client must send, a scripted
// analyser that answers it, and the client process itself.
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "child_process.h"
#include "loopback_server.h"
#include "simulator.h"
#include "wait_until.h"

namespace client_tests {

using namespace testing_support;

constexpr int kAnalyserPort = 8888;  // built into the client

// The 18-step dialogue of a complete run, byte for byte.
inline const std::string kSetupCommands =
    "*RST\r\n*CLS\r\n:CALCulate:PARameter:DELete:ALL\n:CALCulate:PARameter:DEFine \"Trc_S11\",S11\n"
    ":SENSe:BANDwidth 10000\nSOURce:POWer -10\nSENSe:FREQuency:STARt 100.000000MHz;STOP 12000.000000MHz\n"
    "SENSe:SWEEp:POINts 101\nSYSTem:ERRor?\n";
inline const std::string kSweepCommands =
    "INITiate:CONTinuous OFF\n:SENSe:SWEep:TYPE LINear\n:INITiate:IMMediate\n*OPC?\n";
inline const std::string kDataCommands =
    ":CALCulate:PARameter:SELect \"Trc_S11\"\n:FORMat REAL,64\n:CALCulate:DATA? SDATA\n";

// 101 points with re = i/100 and im = -i/200, as a REAL,64 block least significant byte first.
inline std::string knownTraceBlock(int points = 101) {
  std::string data;
  for (int i = 0; i < points; ++i) {
    for (double v : {i / 100.0, -i / 200.0}) {
      std::uint64_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      for (int b = 0; b < 8; ++b) data += static_cast<char>((bits >> (8 * b)) & 0xFF);
    }
  }
  std::string len = std::to_string(data.size());
  return "#" + std::to_string(len.size()) + len + data + "\n";
}

// Answers the client's three queries with fixed bytes (an empty reply: never answers) and
// records everything the client sends.
class ScriptedAnalyser {
 public:
  ScriptedAnalyser(std::string errorReply, std::string opcReply, std::string dataReply)
      : server_(
            [this, errorReply = std::move(errorReply), opcReply = std::move(opcReply),
             dataReply = std::move(dataReply)](Fd fd) {
              for (;;) {
                std::string line = readLine(fd, 15000);
                if (line.empty()) {
                  hungUp_ = true;
                  return;
                }
                {
                  std::lock_guard<std::mutex> lock(mutex_);
                  received_ += line;
                }
                if (line == "SYSTem:ERRor?\n") sendBytes(fd, errorReply);
                if (line == "*OPC?\n") sendBytes(fd, opcReply);
                if (line == ":CALCulate:DATA? SDATA\n") sendBytes(fd, dataReply);
              }
            },
            kAnalyserPort) {}
  std::string received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }
  // Everything the client sent, once it has closed the connection (or the timeout passed).
  std::string receivedWhenClosed(int timeoutMs = 5000) {
    EXPECT_TRUE(waitUntil(
        "the client to close its connection", [this] { return hungUp_.load(); }, std::chrono::milliseconds(timeoutMs)));
    return received();
  }

 private:
  std::atomic<bool> hungUp_{false};
  std::mutex mutex_;
  std::string received_;
  LoopbackServer server_;  // last: its thread stops before the members it uses go
};

inline std::unique_ptr<Process> startClient(Process::Terminal terminal = Process::Terminal::Pty,
                                            Process::Stdout out = Process::Stdout::Terminal) {
  return std::make_unique<Process>(binaryPath("s11sweep"), std::vector<std::string>{}, terminal, out);
}

inline bool sameTerminalModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] &&
         a.c_cc[VTIME] == b.c_cc[VTIME];
}

inline long long msSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count();
}

// Waits until the listing's last line is complete.
inline ::testing::AssertionResult waitForListingEnd(Process& client, int timeoutMs = 5000) {
  return waitUntil(
      "the listing's last line",
      [&] {
        client.drain(10);
        const std::string& out = client.output();
        size_t last = out.rfind("12000 MHz\t");
        return last != std::string::npos && out.find("\r\r\n", last) != std::string::npos;
      },
      std::chrono::milliseconds(timeoutMs));
}

// The key wait's terminal mode: keys one by one, no echo, signal keys off.
inline bool isRaw(const termios& t) { return (t.c_lflag & (ICANON | ECHO | ISIG)) == 0; }

// Waits until the key wait holds the terminal. A key typed before that is echoed by the terminal
// into the output, which a slow start (an emulated client) makes likely enough to matter to
// tests that compare the output whole.
inline ::testing::AssertionResult waitForTheKeyWait(Process& client, int timeoutMs = 5000) {
  return waitUntil(
      "the key wait (its terminal raw)",
      [&] {
        client.drain(10);
        return isRaw(client.terminalSettings());
      },
      std::chrono::milliseconds(timeoutMs));
}

inline int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A key typed while the run still goes on must end the key wait at once: the client ends by
// itself, with the whole listing. The simulator answers *OPC? late and logs what it receives (-v).
inline void expectAKeyTypedDuringTheRunToEndTheWait(Simulator& sim, Process& client, int waitMs) {
  ASSERT_TRUE(sim.process().waitFor("< *OPC?", waitMs, Process::Stream::Errors))
      << "the client's completion query never came: " << sim.process().errors();
  client.type("k");
  ExitStatus st = client.wait(waitMs);
  EXPECT_TRUE(st.exited);
  EXPECT_EQ(st.code, 0);
  EXPECT_EQ(countOf(client.output(), " MHz\tRe: "), 101);
}

}  // namespace client_tests
