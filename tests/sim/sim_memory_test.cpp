// vnasim's memory budget as a program: the audit's largest calibrated set-up and its saved states
// under an address-space limit of 2 GiB.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "loopback_server.h"

using namespace testing_support;

namespace {

// vnasim under `ulimit -v` (KiB), with -v; its port once it listens, -1 if it does not.
int startLimited(std::unique_ptr<Process>& p, long limitKib, const std::vector<std::string>& extra = {}) {
  std::string command = "ulimit -v " + std::to_string(limitKib) +
                        "; exec \"$0\" --port 0 --no-vxi11 "
                        "--sweep-time-scale 0 -v";
  for (const std::string& a : extra) command += " " + a;
  p = std::make_unique<Process>("/bin/sh", std::vector<std::string>{"-c", command, binaryPath("vnasim")},
                                Process::Terminal::None);
  const std::string marker = "listening on 127.0.0.1:";
  if (!p->waitFor("\n", 5000) || p->output().find(marker) == std::string::npos) return -1;
  return std::stoi(p->output().substr(p->output().find(marker) + marker.size()));
}

std::string ask(Fd fd, const std::string& line, int timeoutMs = 60000) {
  sendBytes(fd, line + "\n");
  return readLine(fd, timeoutMs);
}

// Every entry of the error queue.
std::vector<std::string> drainErrors(Fd fd) {
  std::vector<std::string> errors;
  for (std::string e; (e = ask(fd, "SYST:ERR?")) != "0,\"No error\"\n" && !e.empty();) errors.push_back(e);
  return errors;
}

long residentKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Channels 1-16 at 100,001 points, each with a TOSM calibration.
void calibrateSixteenChannels(Fd fd) {
  for (int ch = 1; ch <= 16; ++ch) {
    const std::string n = std::to_string(ch);
    std::string line = "CONF:CHAN" + n;
    line += " ON;:SENS" + n + ":SWE:POIN 100001";
    line += ";:SENS" + n + ":CORR:COLL:METH:DEF 'c',TOSM,1,2";
    for (const char* s : {"OPEN,1", "SHOR,1", "MATC,1", "OPEN,2", "SHOR,2", "MATC,2", "THR,1,2"})
      line += ";:SENS" + n + ":CORR:COLL:SEL " + s;
    line += ";:SENS" + n + ":CORR:COLL:SAVE:SEL";
    sendBytes(fd, line + "\n");
    ASSERT_EQ(ask(fd, "*OPC?"), "1\n") << "channel " << ch;
  }
}

// Channel ch's directivity at port 1, every point `value`, as a REAL,64 block.
void writeDirectivity(Fd fd, int ch, double value) {
  std::string data;
  for (int i = 0; i < 100001; ++i) {
    const double re_im[2] = {value, 0};
    data.append(reinterpret_cast<const char*>(re_im), sizeof re_im);
  }
  const std::string length = std::to_string(data.size());
  sendBytes(fd, "FORM REAL,64;:FORM:BORD SWAP\n");
  sendBytes(fd, "SENS" + std::to_string(ch) + ":CORR:CDAT 'DIRECTIVITY',1,0,#" + std::to_string(length.size()) +
                    length + data + "\n");
}

TEST(SimMemory, TheAuditsCalibratedChannelsAndSavedStatesStayWithinTheBudget) {
#ifdef S11_SANITIZED_PROGRAMS
  GTEST_SKIP() << "plain build only: a sanitizer's shadow memory does not fit under an address-space limit";
#endif
  if (runsEmulated("vnasim"))
    GTEST_SKIP() << "the address-space limit would be the emulator's, whose own reservations it does not fit "
                    "(wine does not start under 600 MiB)";
  std::unique_ptr<Process> sim;
  const int port = startLimited(sim, 2L * 1024 * 1024);
  ASSERT_GT(port, 0) << sim->output() << sim->errors();
  Fd fd = connectLoopback(port);
  calibrateSixteenChannels(fd);
  std::vector<std::string> errors = drainErrors(fd);
  // Unchanged, the calibrations are shared by every register: ten saves cost their settings only.
  for (int n = 0; n < 10; ++n) sendBytes(fd, "*SAV " + std::to_string(n) + "\n");
  EXPECT_TRUE(drainErrors(fd).empty());
  // One term changed before each save: each save would keep another calibration.
  for (int n = 0; n < 10; ++n) {
    writeDirectivity(fd, n + 1, 0.01 * (n + 1));
    sendBytes(fd, "*SAV " + std::to_string(n) + "\n");
    for (std::string& e : drainErrors(fd)) errors.push_back(std::move(e));
  }
  // The state file of this set-up could not be a file: it is refused before it is built, and
  // another client is answered meanwhile (how soon: docs/benchmarks.md).
  Fd other = connectLoopback(port);
  sendBytes(fd, "MMEM:STOR:STAT 1,'big.sta'\n");
  EXPECT_EQ(ask(other, "*IDN?"), "Simulated,VNASIM,000001,1.0\n");
  const std::string refusal = ask(fd, "SYST:ERR?");
  EXPECT_EQ(refusal.rfind("-255,\"Directory full;", 0), 0u) << refusal;
  EXPECT_NE(refusal.find("file too large"), std::string::npos) << refusal;
  EXPECT_EQ(ask(fd, "MMEM:CAT?").substr(0, 2), "0,");
  closeFd(other);
  EXPECT_EQ(ask(fd, "*IDN?"), "Simulated,VNASIM,000001,1.0\n");
  EXPECT_FALSE(errors.empty());
  // Refusals, and a calibration whose refused standards are missing (should the set-asides grow
  // past the 1.8 MiB the set-up leaves).
  for (const std::string& e : errors)
    EXPECT_TRUE(e.rfind("-225,\"Out of memory;", 0) == 0 ||
                (e.rfind("-200,\"Execution error;", 0) == 0 && e.find(" not measured\"") != std::string::npos))
        << e;
  EXPECT_LT(residentKib(sim->pid()), 1536L * 1024);
  const std::string memory = ask(fd, "SYST:MEM?");
  EXPECT_LE(std::stoull(memory), 1152ULL << 20) << memory;  // the default budget
  closeFd(fd);
  sim->sendSignal(SIGINT);
  EXPECT_EQ(sim->wait(5000).code, 0);
  EXPECT_NE(sim->errors().find("-- memory budget: refused calibration of channel "), std::string::npos);
}

TEST(SimMemory, AnAllocationThatFailsIsOutOfMemoryAndVnasimGoesOn) {
#ifdef S11_SANITIZED_PROGRAMS
  GTEST_SKIP() << "plain build only: a sanitizer's shadow memory does not fit under an address-space limit";
#endif
  if (runsEmulated("vnasim"))
    GTEST_SKIP() << "the address-space limit would be the emulator's, whose own reservations it does not fit "
                    "(wine does not start under 600 MiB)";
  // A budget larger than the address space: the allocations fail before the budget refuses.
  std::unique_ptr<Process> sim;
  const int port = startLimited(sim, 600L * 1024, {"--memory-budget", "64G"});
  ASSERT_GT(port, 0) << sim->output() << sim->errors();
  Fd fd = connectLoopback(port);
  calibrateSixteenChannels(fd);
  const std::vector<std::string> errors = drainErrors(fd);
  EXPECT_FALSE(errors.empty());
  for (const std::string& e : errors)
    EXPECT_TRUE(e.rfind("-225,\"Out of memory;no memory left for ", 0) == 0 ||
                e.rfind("-200,\"Execution error;", 0) == 0)  // a calibration without its standards
        << e;
  EXPECT_EQ(ask(fd, "*IDN?"), "Simulated,VNASIM,000001,1.0\n");
  EXPECT_EQ(ask(fd, "SENS16:SWE:POIN?"), "100001\n");
  closeFd(fd);
  sim->sendSignal(SIGINT);
  EXPECT_EQ(sim->wait(5000).code, 0);
  EXPECT_NE(sim->errors().find("-- memory budget: allocation failed: no memory left for "), std::string::npos);
}

}  // namespace
