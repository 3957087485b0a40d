// vnasim's file store as a program sees it: a store in a directory under the limits a system puts
// on a process (file size, a small file system), and what is left there by runs that ended.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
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

// The free space MMEM:CAT? gives is what a file may still take: on a 1 MiB file system, not the
// store's 64 MiB. The file system is a tmpfs mounted in a mount namespace of vnasim's own, so this
// needs root (or user namespaces); it is skipped, saying why, where neither is to be had.
TEST(SimStorage, OnASmallFileSystemTheCatalogueAndTheRefusalsTellTheTruth) {
  if (runsEmulated("vnasim"))  // tried: files are then "not found", half of wine being outside the mount
    GTEST_SKIP() << "wine's server, outside vnasim's mount namespace, opens its files elsewhere";
  ScratchDir dir;
  Process sim("/usr/bin/unshare",
              {"-m", "--propagation", "private", "/bin/sh", "-c",
               "mount -t tmpfs -o size=1m vnasim-test \"$0\" && exec \"$1\" --storage \"$0\" --port 0 --no-vxi11",
               dir.path.string(), binaryPath("vnasim")},
              Process::Terminal::None);
  const std::string marker = "listening on 127.0.0.1:";
  if (!sim.waitFor("\n", 5000) || sim.output().find(marker) == std::string::npos)
    GTEST_SKIP() << "no tmpfs in a mount namespace here: " << sim.errors();
  const int port = std::stoi(sim.output().substr(sim.output().find(marker) + marker.size()));
  Fd fd = connectLoopback(port);
  const std::string catalogue = ask(fd, "MMEM:CAT?\n");
  const long long freeBytes = std::stoll(catalogue.substr(catalogue.find(',') + 1));
  EXPECT_GT(freeBytes, 900'000) << catalogue;
  EXPECT_LE(freeBytes, 1024 * 1024) << catalogue;
  const std::string block = "#6600000" + std::string(600'000, 'x');
  sendBytes(fd, "MMEM:DATA 'a.bin'," + block + "\n");
  EXPECT_EQ(ask(fd, "SYST:ERR?\n"), "0,\"No error\"\n");
  sendBytes(fd, "MMEM:DATA 'b.bin'," + block + "\n");
  const std::string full = ask(fd, "SYST:ERR?\n");
  EXPECT_EQ(full.rfind("-255,\"Directory full;store full: the file system holding the store has ", 0), 0u) << full;
  const std::string after = ask(fd, "MMEM:CAT?\n");
  EXPECT_LT(std::stoll(after.substr(after.find(',') + 1)), freeBytes - 600'000) << after;
  closeFd(fd);
  sim.sendSignal(SIGINT);
  EXPECT_EQ(sim.wait(5000).code, 0) << sim.errors();
}

// Past the bound of one file an upload is refused as too large, by the same error however it
// comes; the store itself is not full.
TEST(SimStorage, AFileLargerThanAFileMayBeIsTooLargeNotAnOverrunOrAFullStore) {
  Simulator sim;
  Fd fd = connectLoopback(sim.port());
  const std::string tooLarge = std::to_string(20'000'001);
  std::string line = "MMEM:DATA 'huge.bin',#8" + tooLarge;
  line.resize(line.size() + 20'000'001, 'x');
  sendBytes(fd, line + "\n");
  EXPECT_EQ(ask(fd, "SYST:ERR?\n"), "-255,\"Directory full;file too large: a block of " + tooLarge +
                                        " bytes passes the 20000000 bytes of a file\"\n");
  EXPECT_EQ(ask(fd, "MMEM:CAT?\n"), "0,67108864\n");
  closeFd(fd);
}

// Names as a client gives them: a file name that is not UTF-8 is refused before it is stored (so
// that MMEM:CAT? always decodes), a second spelling in another case is the same file, and no name
// a reply or a catalogue shows may hold a control character.
TEST(SimStorage, NamesAreTextAndOneFileWhateverTheCaseOfItsLetters) {
  ScratchDir dir;
  Simulator sim({"--storage", dir.path.string()});
  Fd fd = connectLoopback(sim.port());
  sendBytes(fd, "MMEM:DATA 'caf\xe9.txt',#11x\n");
  EXPECT_EQ(ask(fd, "SYST:ERR?\n").rfind("-257,\"File name error;file name is not UTF-8 text", 0), 0u);
  sendBytes(fd, "MMEM:DATA 'ok.txt',#11a;:MMEM:DATA 'OK.TXT',#12bb\n");
  EXPECT_EQ(ask(fd, "MMEM:CAT?\n").substr(0, 2), "2,");
  EXPECT_EQ(ask(fd, "MMEM:DATA? 'Ok.Txt'\n"), "#12bb\n");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"ok.txt"});
  for (const char* command : {"CALC:PAR:SDEF 'a\x1b[2Jb','S21'", "CONF:CHAN1:NAME 'x\ty'"}) {
    sendBytes(fd, std::string(command) + "\n");
    const std::string error = ask(fd, "SYST:ERR?\n");
    EXPECT_EQ(error.rfind("-151,\"Invalid string data;control character in ", 0), 0u) << command << ": " << error;
  }
  EXPECT_EQ(ask(fd, "CONF:CHAN:CAT?\n"), "\"1,Ch1\"\n");
  closeFd(fd);
}

TEST(SimStorage, AtStartWithMinusVItSaysWhichNamesDifferOnlyInCase) {
  if (runsEmulated("vnasim")) GTEST_SKIP() << "Windows file names cannot differ only in case";
  ScratchDir dir;
  for (const char* name : {"cal.sta", "CAL.sta", "other.sta"}) std::ofstream(dir.path / name) << name;
  Simulator sim({"--storage", dir.path.string(), "-v"});
  Fd fd = connectLoopback(sim.port());
  EXPECT_EQ(ask(fd, "MMEM:CAT?\n"), "9,67108855,\"other.sta,,9\"\n");
  closeFd(fd);
  EXPECT_NE(
      sim.stopAndTakeLog().find("vnasim: the store serves none of CAL.sta, cal.sta: their names differ only in case"),
      std::string::npos);
}

// A block of REAL,64 values as vnasim reads them in its default byte order (SWAPped: little-endian,
// this machine's).
std::string realBlock(const std::vector<double>& values) {
  std::string bytes(values.size() * 8, '\0');
  std::memcpy(bytes.data(), values.data(), bytes.size());
  const std::string length = std::to_string(bytes.size());
  return "#" + std::to_string(length.size()) + length + bytes;
}

// A reply that is one block, and its LF, as sent.
std::string readBlockReply(Fd fd) {
  std::string reply = readBytes(fd, 2, 10000);
  if (reply.size() < 2 || reply[0] != '#') return reply + readLine(fd);
  const std::string length = readBytes(fd, static_cast<size_t>(reply[1] - '0'), 10000);
  return reply + length + readBytes(fd, std::stoul(length) + 1, 30000);
}

// The data of a block reply.
std::string blockData(const std::string& reply) {
  const size_t digits = static_cast<size_t>(reply[1] - '0');
  return reply.substr(2 + digits, std::stoul(reply.substr(2, digits)));
}

// A two-port calibration of the largest sweep, stored as a calibration file (over what one reply
// carries) and loaded back after its terms were changed: bit for bit what was stored.
TEST(SimStorage, ACalibrationOfAHundredThousandPointsIsStoredAndLoadedBackExactly) {
  Simulator sim;
  Fd fd = connectLoopback(sim.port());
  constexpr int kPoints = 100'001;
  std::vector<double> terms(2 * kPoints);
  for (size_t i = 0; i < terms.size(); ++i) terms[i] = (i % 2 ? -1.0 : 1.0) / (3.0 + static_cast<double>(i));
  sendBytes(fd, "INIT:CONT OFF;:SENS:SWE:POIN 100001;:FORM REAL,64\n");
  sendBytes(fd, "SENS:CORR:CDAT 'SRCMATCH',1,0," + realBlock(terms) + "\n");
  sendBytes(fd, "MMEM:STOR:CORR 1,'two-port.cal'\n");
  EXPECT_EQ(ask(fd, "SYST:ERR?\n"), "0,\"No error\"\n");
  EXPECT_EQ(ask(fd, "MMEM:CAT?\n").substr(0, 9), "19200232,");
  sendBytes(fd, "SENS:CORR:CDAT 'SRCMATCH',1,0," + realBlock(std::vector<double>(2 * kPoints, 0.5)) + "\n");
  sendBytes(fd, "MMEM:LOAD:CORR 1,'two-port.cal'\n");
  sendBytes(fd, "SENS:CORR:CDAT? 'SRCMATCH',1,0\n");
  EXPECT_EQ(readBlockReply(fd), realBlock(terms) + "\n");
  // One reply does not carry the whole file; its parts do.
  const std::string refused = ask(fd, "MMEM:DATA? 'two-port.cal';:SYST:ERR?\n");
  EXPECT_EQ(refused.rfind("-225,\"Out of memory;two-port.cal is 19200232 bytes, more than one reply carries", 0), 0u)
      << refused;
  std::string whole;
  for (std::uint64_t at = 0; at < 19'200'232; at += 10'000'000) {
    sendBytes(fd, "MMEM:DATA? 'two-port.cal'," + std::to_string(at) + ",10000000\n");
    whole += blockData(readBlockReply(fd));
  }
  EXPECT_EQ(whole.size(), 19'200'232u);
  EXPECT_EQ(whole.substr(0, 12), std::string("VNASIMCF\x01\0\0\0", 12));
  closeFd(fd);
}

// A calibration file for another stimulus, or one that is damaged, changes nothing; *RST keeps the
// store's files.
TEST(SimStorage, ACalibrationFileThatDoesNotFitTheChannelIsRefusedAndChangesNothing) {
  Simulator sim;
  Fd fd = connectLoopback(sim.port());
  sendBytes(fd, "INIT:CONT OFF;:SENS:SWE:POIN 3;:FORM REAL,64\n");
  sendBytes(fd, "MMEM:STOR:CORR 1,'none.cal'\n");
  EXPECT_EQ(ask(fd, "SYST:ERR?\n"), "-221,\"Settings conflict;channel 1 has no calibration\"\n");
  const std::string stored = realBlock({0.1, 0.2, 0.3, 0.4, 0.5, 0.6});
  sendBytes(fd, "SENS:CORR:CDAT 'SRCMATCH',1,0," + stored + ";:MMEM:STOR:CORR 1,'three.cal'\n");
  sendBytes(fd, "*RST;:INIT:CONT OFF;:FORM REAL,64\n");
  EXPECT_EQ(ask(fd, "MMEM:CAT?\n").substr(0, 4), "616,");  // 36 + 3 * 192 + 4
  sendBytes(fd, "MMEM:LOAD:CORR 1,'three.cal'\n");
  EXPECT_EQ(ask(fd, "SYST:ERR?\n"),
            "-221,\"Settings conflict;three.cal is a calibration for 100000 to 2e+10 Hz, 3 points, linear; channel 1 "
            "sweeps 100000 to 2e+10 Hz, 201 points, linear\"\n");
  EXPECT_EQ(ask(fd, "SENS:CORR:STAT?\n"), "1\n");
  sendBytes(fd, "SENS:SWE:POIN 3;:MMEM:DATA? 'three.cal'\n");
  const std::string file = blockData(readBlockReply(fd));
  const std::string mine = realBlock({1, 2, 3, 4, 5, 6});
  sendBytes(fd, "SENS:CORR:CDAT 'SRCMATCH',1,0," + mine + "\n");
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  };
  std::string flipped = file;
  flipped[100] ^= 1;
  std::string newer = file;
  newer[8] = 2;
  const Case cases[] = {
      {"foreign", "VNASIM-STATE 3\n", "not a vnasim calibration file"},
      {"cut short", file.substr(0, file.size() - 1), "cut short"},
      {"too long", file + "x", "longer than its points"},
      {"newer", newer, "version 2"},
      {"a byte changed", flipped, "damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sendBytes(fd, "MMEM:DATA 'bad.cal',#" + std::to_string(std::to_string(c.bytes.size()).size()) +
                      std::to_string(c.bytes.size()) + c.bytes + ";:MMEM:LOAD:CORR 1,'bad.cal'\n");
    const std::string error = ask(fd, "SYST:ERR?\n");
    EXPECT_EQ(error.rfind("-250,\"Mass storage error;bad.cal: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  sendBytes(fd, "SENS:CORR:CDAT? 'SRCMATCH',1,0\n");
  EXPECT_EQ(readBlockReply(fd), mine + "\n");  // nothing refused touched the channel
  sendBytes(fd, "MMEM:LOAD:CORR 1,'three.cal';:SENS:CORR:CDAT? 'SRCMATCH',1,0\n");
  EXPECT_EQ(readBlockReply(fd), stored + "\n");
  closeFd(fd);
}

TEST(SimStorage, AFileIsReadInPartsByOffsetAndLength) {
  Simulator sim;
  Fd fd = connectLoopback(sim.port());
  sendBytes(fd, "MMEM:DATA 'f.txt',#15hello\n");
  for (const auto& [query, reply] : std::vector<std::pair<std::string, std::string>>{{"'f.txt'", "#15hello"},
                                                                                     {"'f.txt',1", "#14ello"},
                                                                                     {"'f.txt',1,2", "#12el"},
                                                                                     {"'f.txt',3,99", "#12lo"},
                                                                                     {"'f.txt',5", "#10"}})
    EXPECT_EQ(ask(fd, "MMEM:DATA? " + query + "\n"), reply + "\n") << query;
  for (const char* query : {"'f.txt',6", "'f.txt',-1", "'f.txt',1.5"})
    EXPECT_EQ(ask(fd, std::string("MMEM:DATA? ") + query + ";:SYST:ERR?\n").substr(0, 24), "-222,\"Data out of range;")
        << query;
  closeFd(fd);
}

}  // namespace
