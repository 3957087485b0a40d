// vnasim's file store as a program sees it: a store in a directory under the limits a system puts
// on a process (file size, a small file system), and what is left there by runs that ended.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "loopback_server.h"
#include "simulator.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

std::string ask(Fd fd, const std::string& line) {
  sendBytes(fd, line);
  return readLine(fd, 5000);
}

struct ScratchDir {
  fs::path path;
  ScratchDir() {
    char name[] = "/tmp/vnasim-store-XXXXXX";
    path = mkdtemp(name);
  }
  ~ScratchDir() { fs::remove_all(path); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(path)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

// vnasim started through a shell that first runs setup (a ulimit, say); its port.
struct ShellStartedSim {
  Process proc;
  int port = -1;
  ShellStartedSim(const std::string& setup, const std::vector<std::string>& args)
      : proc("/bin/sh", withArgs(setup, args), Process::Terminal::None) {
    const std::string marker = "listening on 127.0.0.1:";
    if (proc.waitFor("\n", 5000) && proc.output().find(marker) != std::string::npos)
      port = std::stoi(proc.output().substr(proc.output().find(marker) + marker.size()));
  }
  static std::vector<std::string> withArgs(const std::string& setup, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"-c", setup + " && exec \"$0\" \"$@\" --port 0 --no-vxi11", binaryPath("vnasim")};
    all.insert(all.end(), args.begin(), args.end());
    return all;
  }
  ~ShellStartedSim() {
    proc.sendSignal(SIGINT);
    EXPECT_EQ(proc.wait(5000).code, 0) << proc.errors();
  }
};

TEST(SimStorage, AFileSizeLimitFailsTheWriteNotTheProgramAndLeavesNoTemporary) {
  if (runsEmulated("vnasim")) GTEST_SKIP() << "a file-size limit is the Linux process's own";
  ScratchDir dir;
  // 100 blocks of 512 bytes: 51,200 bytes a file.
  ShellStartedSim sim("ulimit -f 100", {"--storage", dir.path.string()});
  ASSERT_GT(sim.port, 0) << sim.proc.output() << sim.proc.errors();
  Fd fd = connectLoopback(sim.port);
  const std::string payload(200'000, 'x');
  sendBytes(fd, "MMEM:DATA 'big.bin',#6200000" + payload + "\n");
  const std::string error = ask(fd, "SYST:ERR?\n");
  EXPECT_EQ(error.rfind("-250,\"Mass storage error;big.bin: File too large\"", 0), 0u) << error;
  sendBytes(fd, "MMEM:DATA 'small.bin',#15hello\n");
  EXPECT_EQ(ask(fd, "MMEM:CAT?;:SYST:ERR?\n").substr(0, 1), "5");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"small.bin"});  // the cut-short temporary went
  closeFd(fd);
}

TEST(SimStorage, TemporariesOfRunsThatEndedAreRemovedAtStartAndNoOthers) {
  if (runsEmulated("vnasim")) GTEST_SKIP() << "the names hold Linux process ids, not the emulated program's";
  ScratchDir dir;
  // A process id that has ended, and one that runs (this test's).
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  waitpid(child, nullptr, 0);
  const std::string ended = ".vnasim-" + std::to_string(child) + "-0";
  const std::string running = ".vnasim-" + std::to_string(getpid()) + "-7";
  for (const std::string& name :
       {ended, running, std::string(".vnasim-notes"), std::string(".vnasim-1x-2"), std::string("kept.txt")})
    std::ofstream(dir.path / name) << "left behind";
  Simulator sim({"--storage", dir.path.string()});
  std::vector<std::string> expected = {".vnasim-1x-2", ".vnasim-notes", running, "kept.txt"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dir.names(), expected);
}

}  // namespace
