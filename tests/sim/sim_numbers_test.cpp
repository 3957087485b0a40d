// vnasim's numbers as a client meets them over the socket: the noise's own seed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "loopback_server.h"
#include "simulator.h"

using namespace testing_support;

namespace {

// A connection to a vnasim of its own; queries are the lines with a '?', each answered by a line.
class Session {
 public:
  explicit Session(std::vector<std::string> args) : sim_(withInstantSweeps(std::move(args))) {
    fd_ = connectLoopback(sim_.port());
  }
  ~Session() { closeFd(fd_); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  std::string send(const std::string& line) {
    sendBytes(fd_, line + "\n");
    return line.find('?') == std::string::npos ? "" : readLine(fd_, 5000);
  }
  // Everything in the error queue, oldest first.
  std::string errors() {
    std::string all;
    for (int i = 0; i < 20; ++i) {
      const std::string e = send("SYST:ERR?");
      if (e == "0,\"No error\"\n" || e.empty()) break;
      all += e;
    }
    return all;
  }
  // A definite-length block of REAL,64 values, least significant byte first (FORM:BORD SWAP).
  std::vector<double> block(const std::string& query) {
    sendBytes(fd_, query + "\n");
    const std::string head = readBytes(fd_, 2);
    if (head.size() != 2 || head[0] != '#') return {};
    const std::string length = readBytes(fd_, static_cast<size_t>(head[1] - '0'));
    const std::string bytes = readBytes(fd_, std::stoul(length));
    readBytes(fd_, 1);  // LF
    std::vector<double> v(bytes.size() / 8);
    for (size_t i = 0; i < v.size(); ++i) {
      std::uint64_t bits = 0;
      for (int k = 0; k < 8; ++k) bits |= std::uint64_t{static_cast<unsigned char>(bytes[8 * i + k])} << (8 * k);
      std::memcpy(&v[i], &bits, sizeof bits);
    }
    return v;
  }
  Simulator& sim() { return sim_; }

 private:
  static std::vector<std::string> withInstantSweeps(std::vector<std::string> args) {
    args.insert(args.begin(), {"--sweep-time-scale", "0"});
    return args;
  }
  Simulator sim_;
  Fd fd_;
};

TEST(SimNumbers, TheNoiseHasASeedOfItsOwnThatVerboseRunsName) {
  auto sweep = [](std::vector<std::string> args, std::string* log = nullptr) {
    args.insert(args.end(), {"--noise", "-40", "--seed", "5"});
    Session s(args);
    const std::string data = s.send("INIT:CONT OFF;:SENS:SWE:POIN 5;:FORM ASC;:INIT;*WAI;:CALC:DATA? SDAT");
    if (log) *log = s.sim().stopAndTakeLog();
    return data;
  };
  std::string log;
  const std::string first = sweep({"-v"}, &log);
  std::smatch seed;
  ASSERT_TRUE(std::regex_search(log, seed, std::regex("noise seed ([0-9]+) \\(--noise-seed \\1 repeats"))) << log;
  EXPECT_EQ(sweep({"--noise-seed", seed[1].str()}), first);  // the same noise again
  EXPECT_NE(sweep({}), first);                               // by default, new noise each run
  // The error model follows --seed alone: the noise seed does not move it.
  Session a({"--seed", "5", "--noise-seed", "1"}), b({"--seed", "5", "--noise-seed", "2"});
  const std::string term = "FORM ASC;:SENS:CORR:CDAT? 'DIRECTIVITY',1,0";
  EXPECT_EQ(a.send(term), b.send(term));
}

}  // namespace
