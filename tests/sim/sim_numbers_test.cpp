// vnasim's numbers as a client meets them over the socket: error terms that would make the
// correction meaningless, values that are not finite in ASCII and in binary, searches and
// exports around them, normalisation, averaging, TARGet crossings and the noise's own seed.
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

struct Case {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> lines;
  const char* replies;  // every reply, in order
  const char* errors;   // the error queue afterwards
};

// Three points whose terms overflow every corrected value: directivity at the edge of the double
// range, tracking at the floor. Of a one-port calibration the result is infinite; of the
// analyser's two-port one (with a source match that mixes the parts), not a number.
const char* kOverflowingTerms =
    "SENS:CORR:CDAT 'DIRECTIVITY',1,0,-1.7e308,0,1.7e308,0,-1.7e308,0;"
    ":SENS:CORR:CDAT 'REFLTRACK',1,0,1e-6,0,1e-6,0,1e-6,0";
const char* kTermsMakingNotANumber = ";:SENS:CORR:CDAT 'SRCMATCH',1,0,0.1,0.1,0.1,0.1,0.1,0.1";
const char* kThreePoints = "INIT:CONT OFF;:SENS:SWE:POIN 3;:FORM ASC";

const Case kCases[] = {
    {"a tracking term under the floor is refused; one at the floor is taken",
     {},
     {"SENS:SWE:POIN 2;:FORM ASC", "SENS:CORR:CDAT 'REFLTRACK',1,0,1e-300,0,1,0",
      "SENS:CORR:CDAT 'TRANSTRACK',2,1,1,0,0,9e-7", "SENS:CORR:CDAT 'REFLTRACK',1,0,1e-6,0,1,0",
      "SENS:CORR:CDAT? 'REFLTRACK',1,0"},
     "1.0000000000E-06,0.0000000000E+00,1.0000000000E+00,0.0000000000E+00\n",
     "-222,\"Data out of range;a tracking term of magnitude 1e-300, under the floor of 1e-06\"\n"
     "-222,\"Data out of range;a tracking term of magnitude 9e-07, under the floor of 1e-06\"\n"},
    {"not-a-number reads 9.91E37 in ASCII; a search and an export say what they cannot do",
     {"--dut", "open"},
     {kThreePoints, kOverflowingTerms + std::string(kTermsMakingNotANumber), "INIT;*WAI", "CALC:DATA? SDAT",
      "CALC:DATA? FDAT", "CALC:MARK1:FUNC:EXEC MAX", "CALC:MARK1:FUNC:EXEC MIN", "MMEM:STOR:TRAC:CHAN 1,'nan.s1p'"},
     "9.9100000000E+37,9.9100000000E+37,9.9100000000E+37,9.9100000000E+37,9.9100000000E+37,9.9100000000E+37\n"
     "9.9100000000E+37,9.9100000000E+37,9.9100000000E+37\n",
     "-200,\"Execution error;the trace has no finite point\"\n"
     "-200,\"Execution error;the trace has no finite point\"\n"
     "-200,\"Execution error;point 1 (100000 Hz), S11 is not finite, which Touchstone cannot hold\"\n"},
    {"infinities read +-9.9E37 in ASCII, also in a marker's reading",
     {"--dut", "open"},
     {kThreePoints + std::string(";:SENS:CORR:COLL:METH:DEF 'n',REFL,1;:SENS:CORR:COLL:SEL OPEN,1;*OPC?"),
      "SENS:CORR:COLL:SAVE:SEL", kOverflowingTerms, "CALC:FORM REAL;:INIT;*WAI", "CALC:DATA? FDAT",
      "CALC:MARK1:X 100kHz;:CALC:MARK1:Y?"},
     "1\n9.9000000000E+37,-9.9000000000E+37,9.9000000000E+37\n9.9e+37\n",
     ""},
    {"a calibration standard is not measured with the RF output off",
     {},
     {"OUTP OFF;:SENS:CORR:COLL:METH:DEF 'a',FOP,1", "SENS:CORR:COLL:SEL OPEN,1", "OUTP ON",
      "SENS:CORR:COLL:SEL OPEN,1;*OPC?"},
     "1\n",
     "-221,\"Settings conflict;the RF output is off: a standard cannot be measured\"\n"},
    {"REFL normalises with a short: its reading times -1 is the tracking; the last standard counts",
     {"--dut", "std-short"},
     {kThreePoints + std::string(";:CALC:FORM REAL;:SENS:CORR:COLL:METH:DEF 'n',REFL,1"), "SENS:CORR:COLL:SAVE:SEL",
      "SENS:CORR:COLL:SEL OPEN,1;:SENS:CORR:COLL:SEL SHOR,1;*OPC?", "SENS:CORR:COLL:SAVE:SEL;:INIT;*WAI",
      "CALC:DATA? FDAT", "CALC:FORM MLIN;:CALC:DATA? FDAT", "SENS:CORR:COLL:SEL MATC,1"},
     // Magnitudes in MLIN, whose 11 digits hide the last bit that fused multiply-adds (arm64,
     // s390x) round otherwise: in MLOG it reads 0 on x86-64, -9.6E-16 dB on arm64.
     "1\n-1.0000000000E+00,-1.0000000000E+00,-1.0000000000E+00\n"
     "1.0000000000E+00,1.0000000000E+00,1.0000000000E+00\n",
     "-200,\"Execution error;OPEN or SHORT on port 1 not measured\"\n"
     "-221,\"Settings conflict;the method does not use MATCH\"\n"},
    {"AVER:CLE leaves no sweep in the average until the next one completes",
     {},
     {"INIT:CONT OFF;:SENS:AVER ON;:SENS:AVER:COUN 4;:INIT;*WAI;:INIT;*WAI", "SENS:AVER:COUN:CURR?",
      "INIT;*WAI;:SENS:AVER:CLE;:SENS:AVER:COUN:CURR?", "INIT;*WAI;:SENS:AVER:COUN:CURR?"},
     "2\n0\n1\n",
     ""},
};

TEST(SimNumbers, RepliesAndQueuedErrors) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Session s(c.args);
    std::string replies;
    for (const std::string& line : c.lines) replies += s.send(line);
    EXPECT_EQ(withLfLineEnds(replies), c.replies);
    EXPECT_EQ(s.errors(), c.errors);
  }
}

TEST(SimNumbers, BinaryFormatsCarryTheIeeeValueAndSearchesSkipIt) {
  Session s({"--dut", "band-pass"});
  s.send("INIT:CONT OFF;:SENS:FREQ:STAR 8GHz;STOP 12GHz;:SENS:SWE:POIN 5;:FORM REAL,64;:FORM:BORD SWAP");
  // Overflowing terms at the first point alone: not a number there, the filter elsewhere. A
  // search that compared the first value with the others would stop on it.
  s.send("SENS:CORR:CDAT 'DIRECTIVITY',1,0,-1.7e308,0,0,0,0,0,0,0,0,0");
  s.send("SENS:CORR:CDAT 'REFLTRACK',1,0,1e-6,0,1,0,1,0,1,0,1,0");
  s.send("SENS:CORR:CDAT 'SRCMATCH',1,0,0.1,0.1,0,0,0,0,0,0,0,0;:INIT;*WAI");
  const std::vector<double> sdata = s.block("CALC:DATA? SDAT");
  ASSERT_EQ(sdata.size(), 10u);
  EXPECT_TRUE(std::isnan(sdata[0]) && std::isnan(sdata[1]));
  const std::vector<double> x = s.block("CALC:X?");
  const std::vector<double> db = s.block("CALC:DATA? FDAT");
  ASSERT_EQ(db.size(), 5u);
  ASSERT_TRUE(std::isnan(db[0]));
  size_t peak = 1, low = 1;
  for (size_t i = 1; i < db.size(); ++i) {
    if (db[i] > db[peak]) peak = i;
    if (db[i] < db[low]) low = i;
  }
  s.send("CALC:MARK1:FUNC:EXEC MAX;:CALC:MARK2:FUNC:EXEC MIN");
  EXPECT_NEAR(std::stod(s.send("CALC:MARK1:X?")), x[peak], 1);
  EXPECT_NEAR(std::stod(s.send("CALC:MARK2:X?")), x[low], 1);
  EXPECT_EQ(s.errors(), "");
}

TEST(SimNumbers, TargetSearchesStopWhereTheLineBetweenPointsCrossesTheTarget) {
  Session s({"--dut", "band-pass"});
  s.send("INIT:CONT OFF;:SENS:FREQ:STAR 8GHz;STOP 12GHz;:SENS:SWE:POIN 5;:FORM REAL,64;:FORM:BORD SWAP");
  s.send("CALC:PAR:SDEF 'b','S21';:CALC:PAR:SEL 'b';:INIT;*WAI");
  const std::vector<double> x = s.block("CALC:X?");
  const std::vector<double> db = s.block("CALC:DATA? FDAT");
  ASSERT_EQ(db.size(), 5u);
  auto crossing = [&](size_t a, size_t b, double level) {
    return x[a] + (level - db[a]) * (x[b] - x[a]) / (db[b] - db[a]);
  };
  struct Search {
    const char* command;
    double want;
  };
  const Search searches[] = {
      {"CALC:MARK1:TARG -20;:CALC:MARK1:FUNC:EXEC TARG", crossing(0, 1, -20)},  // off the 1 GHz grid
      {"CALC:MARK1:FUNC:EXEC RTAR", crossing(3, 4, -20)},
      {"CALC:MARK1:FUNC:EXEC LTAR", crossing(0, 1, -20)},
  };
  for (const Search& search : searches) {
    SCOPED_TRACE(search.command);
    s.send(search.command);
    EXPECT_NEAR(std::stod(s.send("CALC:MARK1:X?")), search.want, 1e-6 * search.want);
    EXPECT_NEAR(std::stod(s.send("CALC:MARK1:Y?")), -20, 1e-9);
  }
  EXPECT_EQ(s.errors(), "");
}

TEST(SimNumbers, TheNoiseHasASeedOfItsOwnThatVerboseRunsName) {
  auto sweep = [](std::vector<std::string> args, std::string* log = nullptr) {
    args.insert(args.end(), {"--noise", "-40", "--seed", "5"});
    Session s(args);
    std::string data = s.send("INIT:CONT OFF;:SENS:SWE:POIN 5;:FORM ASC;:INIT;*WAI;:CALC:DATA? SDAT");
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
