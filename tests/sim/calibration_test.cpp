// The analyser's error model and calibration: the 12-term arithmetic, the model drawn from the
// seed, and the SENSe:CORRection commands a calibration script sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "calibration/calibration_solver.h"
#include "calibration/error_model.h"
#include "channel/measurement.h"
#include "devices/calibration_standards.h"
#include "instrument/instrument.h"
#include "scpi_cases.h"

namespace {

using C = std::complex<double>;
using scpi_cases::Case;

// Terms far from ideal, so that a formula with a term in the wrong place shows.
sim::ErrorTerms skewedTerms() {
  sim::ErrorTerms e;
  // Index 0 belongs to port 1 and index 1 to port 2. For transmission tracking, index 1 is the
  // term the commands call 2,1. No two entries are equal, so swapped ports show up as well as
  // swapped terms.
  e.directivity[0] = {0.05, -0.03};
  e.directivity[1] = {-0.02, 0.04};
  e.sourceMatch[0] = {0.1, 0.08};
  e.sourceMatch[1] = {-0.12, 0.05};
  e.reflectionTracking[0] = {0.7, -0.5};
  e.reflectionTracking[1] = {-0.6, 0.6};
  e.loadMatch[0] = {0.09, -0.11};
  e.loadMatch[1] = {0.07, 0.1};
  e.transmissionTracking[0] = {0.5, 0.6};
  e.transmissionTracking[1] = {0.55, -0.62};
  e.isolation[0] = {1e-4, -2e-4};
  e.isolation[1] = {-3e-4, 1e-4};
  return e;
}

// The tolerance bounds the magnitude of the complex difference, so real and imaginary errors count
// together. A failure prints the index k, not the parameter's name: the order is S11, S21, S12,
// S22, so "S1" stands for S21.
void expectNear(const sim::SMatrix& got, const sim::SMatrix& want, double tol = 1e-12) {
  for (int k = 0; k < sim::kSParameterCount; ++k) EXPECT_NEAR(std::abs(got[k] - want[k]), 0, tol) << "S" << k;
}

// Of the 12 terms, the largest |got - want|, or with `relative` the largest |got / want - 1|.
double largestDifference(const sim::ErrorTerms& got, const sim::ErrorTerms& want, bool relative) {
  C values[12];
  // The wanted terms are stored by their index k first, so that the second walk can pair each term
  // with its counterpart. This relies on forEachTerm numbering the terms the same way on both
  // walks.
  sim::forEachTerm(want, [&](int k, const C& v) { values[k] = v; });
  double worst = 0;
  sim::forEachTerm(got, [&](int k, const C& v) {
    // The relative form divides by the wanted term, so it suits only terms that are not zero. The
    // absolute form has no such limit.
    worst = std::max(worst, relative ? std::abs(v / values[k] - 1.0) : std::abs(v - values[k]));
  });
  return worst;
}

// Each row is S11, S21, S12, S22. The last row must keep its two zero transmissions, because the
// one-port checks below use it and hold only when nothing passes between the ports.
const sim::SMatrix kDevices[] = {
    {C(0.3, -0.2), C(0.6, 0.5), C(0.58, 0.52), C(-0.1, 0.25)},  // a two-port, not reciprocal
    {C(1, 0), 0.0, 0.0, C(1, 0)},                               // open on both ports
    {0.0, 1.0, 1.0, 0.0},                                       // a through
    {C(-0.9, 0.1), 0.0, 0.0, C(0.2, 0.2)},                      // two one-ports
};

TEST(ErrorModelArithmetic, CorrectionUndoesTheRawReading) {
  for (const sim::SMatrix& device : kDevices) {
    // The device goes through the error terms and back out with the same terms, so the two
    // formulas must be exact inverses, also for devices that reflect everything or transmit
    // nothing.
    expectNear(sim::correctTwoPort(skewedTerms(), sim::rawReading(skewedTerms(), device)), device);
    expectNear(sim::rawReading(sim::ErrorTerms::ideal(), device), device,
               1e-15);  // the ideal analyser reads the device
  }
  // A one-port device (no transmission) on port 1 or port 2: one-port correction alone restores it.
  const sim::SMatrix raw = sim::rawReading(skewedTerms(), kDevices[3]);
  // With S21 and S12 zero, the far port's load match cannot reach the reflection reading.
  // Directivity, source match and reflection tracking of the one port are then enough.
  EXPECT_NEAR(std::abs(sim::correctOnePort(skewedTerms(), 1, raw[sim::kS11]) - kDevices[3][sim::kS11]), 0, 1e-12);
  EXPECT_NEAR(std::abs(sim::correctOnePort(skewedTerms(), 2, raw[sim::kS22]) - kDevices[3][sim::kS22]), 0, 1e-12);
}

// Works the calibration backwards: known terms produce the raw readings of ideal standards, and
// the solver has to find those terms again from the readings alone.
TEST(ErrorModelArithmetic, IdealStandardsGiveBackEveryTerm) {
  const sim::ErrorTerms truth = skewedTerms();
  auto reading = [&](sim::Standard s) { return sim::rawReading(truth, sim::standardSParameters(s)); };
  sim::ErrorTerms solved;
  for (int port : {1, 2}) {
    const sim::SParameter r = port == 1 ? sim::kS11 : sim::kS22;
    // Open, short and match give three readings for the three reflection terms of a port. Each
    // port is solved from its own reflection, S11 or S22.
    sim::solveOnePort(solved, port, reading(sim::Standard::Open)[r], reading(sim::Standard::Short)[r],
                      reading(sim::Standard::Match)[r]);
  }
  // Must follow both one-port solutions: the load match can be separated from the through's
  // reflection only when that port's directivity, source match and reflection tracking are known.
  // The match reading supplies the isolation, as nothing but leakage crosses between two matched
  // ports.
  sim::solveThrough(solved, reading(sim::Standard::Through), reading(sim::Standard::Match));
  EXPECT_LE(largestDifference(solved, truth, false), 1e-13);
  // REFL: the open's raw reading is the tracking, and the rest is zero.
  sim::ErrorTerms refl = skewedTerms();
  // Starting from skewed terms rather than ideal ones shows that the normalization itself clears
  // directivity and source match, and does not just leave zeros it found.
  sim::solveNormalization(refl, 1, reading(sim::Standard::Open)[sim::kS11]);
  EXPECT_EQ(refl.directivity[0], C(0));
  EXPECT_EQ(refl.sourceMatch[0], C(0));
  EXPECT_EQ(refl.reflectionTracking[0], reading(sim::Standard::Open)[sim::kS11]);
}

TEST(ErrorTermGuards, TermsThatWouldMakeTheCorrectionMeaninglessAreNamed) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  using sim::TermKind;
  struct Case {
    TermKind kind;
    C value;
    const char* problem;  // nullptr: usable
  };
  // The floor is on the magnitude, so a purely imaginary 9e-7 is refused just as a real one would
  // be. It applies to the two tracking kinds only, while the finite check applies to other kinds
  // as well.
  const Case cases[] = {
      {TermKind::ReflectionTracking, {1e-300, 0}, "a tracking term of magnitude 1e-300, under the floor of 1e-06"},
      {TermKind::TransmissionTracking, {0, 9e-7}, "a tracking term of magnitude 9e-07, under the floor of 1e-06"},
      {TermKind::TransmissionTracking, {0, 0}, "a tracking term of 0"},
      {TermKind::ReflectionTracking, {1e-6, 0}, nullptr},  // the floor itself
      {TermKind::Directivity, {0, 0}, nullptr},            // only tracking divides
      {TermKind::Isolation, {1e-300, 0}, nullptr},
      {TermKind::SourceMatch, {nan, 0}, "a value that is not finite"},
      {TermKind::LoadMatch, {0, -inf}, "a value that is not finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value);
    const std::optional<std::string> got = sim::termProblem(c.kind, c.value);
    EXPECT_EQ(got, c.problem ? std::optional<std::string>(c.problem) : std::nullopt);
  }

  // A whole calibration: only the terms its method has count, named with port and point.
  sim::Calibration cal;
  cal.method = sim::CalMethod::OnePort;
  cal.port = 2;
  cal.terms.assign(3, sim::ErrorTerms::ideal());
  cal.terms[0].reflectionTracking[0] = 0;      // port 1: not in a port-2 calibration
  // A NaN here must not be reported while the method is OnePort, although it belongs to the
  // calibrated port's own index.
  cal.terms[1].transmissionTracking[1] = nan;  // a two-port term: not in a one-port one
  EXPECT_EQ(sim::firstUnusableTerm(cal), std::nullopt);
  cal.terms[2].sourceMatch[1] = inf;
  // Ports and points are reported counting from 1: sourceMatch[1] of terms[2] is port 2, point 3.
  EXPECT_EQ(sim::firstUnusableTerm(cal), "a value that is not finite (SRCMATCH of port 2, point 3)");
  cal.method = sim::CalMethod::TwoPort;
  // All three bad terms count for a two-port method, and the lowest point is named first: the zero
  // at point 1 comes before the NaN at point 2 and the infinity at point 3.
  EXPECT_EQ(sim::firstUnusableTerm(cal), "a tracking term of 0 (REFLTRACK of port 1, point 1)");
}

// Amplitude decibels, for ratios of waves: a magnitude of 0.1 is -20 dB, and 1 is 0 dB.
double db(C v) { return 20 * std::log10(std::abs(v)); }

TEST(ErrorModel, ASeedDrawsOneRealisticModelTheSameEveryTime) {
  const sim::ErrorModel model(1), same(1), other(2);
  EXPECT_EQ(model.at(5e9), same.at(5e9));
  EXPECT_NE(model.at(5e9).directivity[0], other.at(5e9).directivity[0]);
  // The seeds include both ends of the 64-bit range, 0 and 2^64 - 1, since the limits below must
  // hold whatever the seed is.
  for (std::uint64_t seed : {0ULL, 1ULL, 42ULL, 18446744073709551615ULL}) {
    const sim::ErrorModel m(seed);
    // Gives 201 frequencies, from 100 kHz to 19.9801 GHz; the next step would pass 20 GHz.
    for (double f = 100e3; f <= 20e9; f += 99.9e6) {
      SCOPED_TRACE(f);
      const sim::ErrorTerms e = m.at(f);
      for (int p = 0; p < 2; ++p) {
        EXPECT_GE(db(e.directivity[p]), -35);
        EXPECT_LE(db(e.directivity[p]), -25);
        EXPECT_GE(db(e.sourceMatch[p]), -25);
        EXPECT_LE(db(e.sourceMatch[p]), -17);
        EXPECT_LE(db(e.reflectionTracking[p]), 0);
        EXPECT_GE(db(e.reflectionTracking[p]), -4);
        EXPECT_LE(db(e.transmissionTracking[p]), -0.25);  // visibly not 1
        EXPECT_GE(db(e.transmissionTracking[p]), -5);
        EXPECT_LE(db(e.isolation[p]), -70);  // leakage well below any through
        EXPECT_GE(db(e.isolation[p]), -110);
      }
    }
  }
}

// SweepTerms gives the terms point by point along a list of frequencies, and must agree with
// asking the model for each frequency on its own. It is told whether the points are evenly spaced,
// so both kinds of sweep are tried.
TEST(ErrorModel, TermsAlongASweepAreTheFormulasAtEachPoint) {
  const sim::ErrorModel model(3);
  for (bool linear : {true, false}) {
    sim::ChannelSettings s = sim::ChannelSettings::fresh(1);
    // With this many points, an error that built up from one point to the next would have room to
    // grow past the limit.
    s.points = 100001;
    s.logSweep = !linear;
    const std::vector<double> f = sim::sweepFrequencies(s);
    sim::SweepTerms along(model, f, linear);
    double worst = 0;
    for (size_t i = 0; i < f.size(); ++i) {
      // Compared relatively, because isolation is below -70 dB: an absolute limit would let a
      // large relative error in such a small term pass unnoticed.
      worst = std::max(worst, largestDifference(along(i), model.at(f[i]), true));
    }
    EXPECT_LT(worst, 1e-12) << (linear ? "linear" : "logarithmic");
  }
}

// ---- the commands ------------------------------------------------------------------------------

const std::vector<Case> kCorrectionCases = {
    {"correction is on after *RST, with the factory calibration's 12 terms",
     {"SENS:CORR?", "SENS:CORR OFF;:SENS:CORR:STAT?", "*RST;:SENS:CORR?", "SENS:CORR:COLL:METH:DEF?"},
     "1\n0\n1\n",
     "-221,\"Settings conflict;no calibration method defined\"\n"},
    {"a method, its standards and SAVE; the query names what was defined",
     {"SENS:SWE:POIN 3", "SENS:CORR:COLL:METH:DEF 'Port 1',FOP,1", "SENS:CORR:COLL:METH:DEF?",
      "SENS:CORR:COLL:SEL OPEN,1", "SENS:CORR:COLL:ACQ:SEL SHOR,1", "SENS:CORR:COLL:SAVE:SEL",
      "SENS:CORR:COLL:SEL MATC,1;*OPC?", "SENS:CORR:COLL:SAVE:SEL;:SENS:CORR?",
      "SENS:CORR:COLL:METH:DEF 'both',TOSM,1,2;DEF?"},
     "\"Port 1\",FOP,1\n1\n1\n\"both\",TOSM,1,2\n",
     "-200,\"Execution error;MATCH on port 1 not measured\"\n"},
    {"standards and ports the method does not use",
     {"SENS:CORR:COLL:SEL OPEN,1", "SENS:CORR:COLL:METH:DEF 'n',REFL,2", "SENS:CORR:COLL:SEL MATC,2",
      "SENS:CORR:COLL:SEL OPEN,1", "SENS:CORR:COLL:METH:DEF 't',TOSM,1,2", "SENS:CORR:COLL:SEL THR,1,1",
      "SENS:CORR:COLL:SEL OPEN,3", "SENS:CORR:COLL:SEL LOAD,1", "SENS:CORR:COLL:SEL THR,1",
      "SENS:CORR:COLL:METH:DEF 't',TOSM,1,1", "SENS:CORR:COLL:METH:DEF 't',SOLT,1", "SENS:CORR:COLL:SAVE:SEL"},
     "",
     "-221,\"Settings conflict;no calibration method defined\"\n"
     "-221,\"Settings conflict;the method does not use MATCH\"\n"
     "-221,\"Settings conflict;port 1 is not in the method\"\n"
     "-221,\"Settings conflict;the through joins ports 1 and 2\"\n"
     "-222,\"Data out of range;port 3\"\n-224,\"Illegal parameter value;LOAD\"\n"
     "-109,\"Missing parameter;SENS:CORR:COLL:SEL THR,1\"\n"
     "-222,\"Data out of range;a two-port method takes two ports\"\n-224,\"Illegal parameter value;SOLT\"\n"
     "-200,\"Execution error;OPEN on port 1 not measured\"\n"},
    {"DELete discards the standards; a new method starts afresh; the old calibration stays",
     {"SENS:SWE:POIN 2;:FORM ASC", "SENS:CORR:COLL:METH:DEF 'a',REFL,1", "SENS:CORR:COLL:SEL OPEN,1",
      "SENS:CORR:COLL:DEL", "SENS:CORR:COLL:SAVE:SEL", "SENS:CORR:COLL:SEL OPEN,1", "SENS:CORR:COLL:SAVE:SEL",
      "SENS:CORR:COLL:METH:DEF 'b',FOP,2", "SENS:CORR:COLL:SEL OPEN,2", "SENS:CORR:COLL:SAVE:SEL",
      "SENS:CORR:CDAT? 'SRCMATCH',2,0", "SENS:CORR:CDAT? 'SRCMATCH',1,0"},
     "0.0000000000E+00,0.0000000000E+00,0.0000000000E+00,0.0000000000E+00\n",
     "-200,\"Execution error;OPEN or SHORT on port 1 not measured\"\n"
     "-200,\"Execution error;SHORT on port 2 not measured\"\n"
     "-221,\"Settings conflict;the calibration has no SRCMATCH for port 2\"\n"},
    {"CDATa: the term, its ports and its values are checked",
     {"SENS:SWE:POIN 2;:FORM ASC", "SENS:CORR:CDAT? 'GAIN',1,0", "SENS:CORR:CDAT? 'LOADMATCH',1,1",
      "SENS:CORR:CDAT? 'DIRECTIVITY',1,2", "SENS:CORR:CDAT? 'ISOLATION',3,1",
      "SENS:CORR:CDAT 'DIRECTIVITY',1,0,0.1,0,0.2", "SENS:CORR:CDAT 'REFLTRACK',1,0,1,0,0,0",
      "SENS:CORR:CDAT 'ISOLATION',1,2,#18\x01\x02\x03\x04\x05\x06\x07\x08", "SENS:CORR:CDAT 'DIRECTIVITY',1,0",
      "SENS:CORR:CDAT 'DIRECTIVITY',1,0,0.1,0.2,0.3,-0.4", "SENS:CORR:CDAT? 'directivity',1,0"},
     "1.0000000000E-01,2.0000000000E-01,3.0000000000E-01,-4.0000000000E-01\n",
     "-224,\"Illegal parameter value;no error term GAIN\"\n"
     "-222,\"Data out of range;LOADMATCH takes 2 as its second port\"\n"
     "-222,\"Data out of range;DIRECTIVITY takes 0 as its second port\"\n-222,\"Data out of range;port 3\"\n"
     "-222,\"Data out of range;3 values for 2 points (re,im each)\"\n"
     "-222,\"Data out of range;a tracking term of 0\"\n"
     "-222,\"Data out of range;1 values for 2 points (re,im each)\"\n"
     "-109,\"Missing parameter;SENS:CORR:CDAT 'DIRECTIVITY',1,0\"\n"},
    {"a changed stimulus sets a user calibration aside until it is back; the factory one never is",
     {"SENS:SWE:POIN 3", "SENS:CORR:COLL:METH:DEF 'a',REFL,1", "SENS:CORR:COLL:SEL OPEN,1", "SENS:CORR:COLL:SAVE:SEL",
      "SENS:SWE:POIN 5", "SENS:CORR?;:STAT:QUES:COND?", "SENS:CORR ON", "SENS:CORR:CDAT? 'REFLTRACK',1,0",
      "SENS:SWE:POIN 3", "SENS:CORR?;:STAT:QUES:COND?", "SENS:SWE:POIN 5;:SENS:CORR OFF;:STAT:QUES:COND?",
      "*RST;:SENS:SWE:POIN 5;:SENS:CORR?"},
     "0;256\n1;0\n0\n1\n",
     "-221,\"Settings conflict;the calibration is for another stimulus\"\n"
     "-221,\"Settings conflict;the calibration is for another stimulus\"\n"},
    {"the calibration and the correction state are saved and recalled",
     {"SENS:SWE:POIN 3", "SENS:CORR:COLL:METH:DEF 'a',REFL,1", "SENS:CORR:COLL:SEL OPEN,1", "SENS:CORR:COLL:SAVE:SEL",
      "SENS:CORR OFF;*SAV 4;*RST", "*RCL 4;:SENS:CORR?", "SENS:CORR ON", "SENS:CORR:CDAT? 'SRCMATCH',2,0",
      "MMEM:STOR:STAT 1,'cal.sta'", "*RST;:MMEM:LOAD:STAT 1,'cal.sta'", "SENS:CORR?", "SENS:CORR:CDAT? 'SRCMATCH',2,0",
      "SENS:CORR:COLL:METH:DEF?"},
     "0\n1\n",
     "-221,\"Settings conflict;the calibration has no SRCMATCH for port 2\"\n"
     "-221,\"Settings conflict;the calibration has no SRCMATCH for port 2\"\n"
     "-221,\"Settings conflict;no calibration method defined\"\n"},
};

// Each case lists its commands, then the replies they should give in order, then the errors that
// should be left in the queue. A refused query adds an error but no reply line: in the first case
// four command strings give three lines, since the last has no method to name. Later commands rest
// on the state left by earlier ones, so their order within a case matters.
TEST(Correction, RepliesAndQueuedErrors) { scpi_cases::runCases(kCorrectionCases); }

std::vector<double> numbers(const std::string& reply) {
  std::vector<double> v;
  std::stringstream in(reply);
  // The reply's final newline stays in the last item, where stod stops before it. An empty reply
  // gives an empty vector.
  for (std::string item; std::getline(in, item, ',');) v.push_back(std::stod(item));
  return v;
}

// Every S-parameter of the channel as the analyser shows it, S11 S21 S12 S22, per point.
std::vector<sim::SMatrix> measured(sim::Instrument& inst) {
  // Needs FORM ASC, and all four S-parameters in the channel, in the order S11, S21, S12, S22. The
  // values come one whole parameter after another, as real and imaginary pairs. With 21 points
  // there are 168 numbers, and S21 at the third point is at (1 * 21 + 2) * 2 = 46 and 47.
  const std::vector<double> v = numbers(inst.execute("CALC:DATA:CALL? SDAT"));
  const size_t points = v.size() / 8;
  std::vector<sim::SMatrix> out(points);
  for (int k = 0; k < 4; ++k)
    for (size_t i = 0; i < points; ++i) out[i][k] = C(v[(k * points + i) * 2], v[(k * points + i) * 2 + 1]);
  return out;
}

TEST(Correction, TheFactoryCalibrationIsTheAnalysersOwnErrorModel) {
  sim::SimConfig config;
  config.seed = 5;
  sim::Instrument inst(config);
  // Three points from 1 to 3 GHz fall on 1, 2 and 3 GHz, which is where the loop below asks the
  // model for its terms.
  inst.execute("SENS:FREQ:STAR 1GHz;STOP 3GHz;:SENS:SWE:POIN 3;:FORM ASC");
  const sim::ErrorModel model(5);
  const std::vector<double> terms = numbers(inst.execute("SENS:CORR:CDAT? 'TRANSTRACK',2,1"));
  ASSERT_EQ(terms.size(), 6u);
  for (int i = 0; i < 3; ++i) {  // as printed: 11 significant digits
    const C want = model.at(1e9 * (i + 1)).transmissionTracking[1];
    EXPECT_NEAR(terms[2 * i], want.real(), 1e-10);
    EXPECT_NEAR(terms[2 * i + 1], want.imag(), 1e-10);
  }
  // Written, a term makes the factory calibration the channel's own; the others stay.
  inst.execute("SENS:CORR:CDAT 'ISOLATION',1,2,0,0,0,0,0,0");
  // Zeros are accepted here because only tracking terms must stay away from zero.
  EXPECT_EQ(numbers(inst.execute("SENS:CORR:CDAT? 'ISOLATION',1,2")), std::vector<double>(6, 0.0));
  EXPECT_EQ(numbers(inst.execute("SENS:CORR:CDAT? 'TRANSTRACK',2,1")), terms);
  EXPECT_EQ(scpi_cases::errorsLeft(inst), "");
}

TEST(Correction, TermsAreWrittenAsBlocksInTheDataFormatAndByteOrder) {
  sim::SimConfig config;
  sim::Instrument inst(config);
  inst.execute("SENS:SWE:POIN 2;:FORM REAL,32;:FORM:BORD NORM");
  // 0.5, -0.25, 1, 0 as REAL,32, most significant byte first.
  const std::string block("#216\x3F\x00\x00\x00\xBE\x80\x00\x00\x3F\x80\x00\x00\x00\x00\x00\x00", 20);
  // The header "#216" announces 16 bytes: four 32-bit values, a real and imaginary pair for each
  // of the two points. The format and byte order set above decide how the block is read, so they
  // have to be sent before it.
  inst.execute("SENS:CORR:CDAT 'DIRECTIVITY',1,0," + block);
  inst.execute("FORM REAL,64;:FORM:BORD SWAP");
  inst.execute("SENS:CORR:CDAT 'SRCMATCH',2,0," + std::string("#232") + std::string(32, '\0'));
  // REAL,64 is in force by now, so values take 8 bytes each and 7 bytes cannot hold one. This is
  // the only command here that should leave an error.
  inst.execute("SENS:CORR:CDAT 'ISOLATION',2,1,#17" + std::string(7, '\0'));
  // Back to text before the queries, since numbers() cannot parse a binary block.
  inst.execute("FORM ASC");
  EXPECT_EQ(numbers(inst.execute("SENS:CORR:CDAT? 'DIRECTIVITY',1,0")), (std::vector<double>{0.5, -0.25, 1, 0}));
  EXPECT_EQ(numbers(inst.execute("SENS:CORR:CDAT? 'SRCMATCH',2,0")), std::vector<double>(4, 0.0));
  EXPECT_EQ(scpi_cases::errorsLeft(inst), "-222,\"Data out of range;a block of 7 bytes is not whole values\"\n");
}

TEST(Correction, AUserCalibrationFromIdealStandardsReadsEveryBuiltInDevice) {
  for (sim::DeviceKind kind :
       {sim::DeviceKind::SeriesRlc, sim::DeviceKind::ParallelRlc, sim::DeviceKind::Open, sim::DeviceKind::Short,
        sim::DeviceKind::Match, sim::DeviceKind::Through, sim::DeviceKind::BandPass, sim::DeviceKind::StdThrough}) {
    SCOPED_TRACE(static_cast<int>(kind));
    sim::SimConfig config;
    config.sweepTimeScale = 0;
    config.builtIn = kind;
    config.seed = 99;
    sim::Instrument inst(config);
    inst.execute("INIT:CONT OFF;:SENS:FREQ:STAR 8GHz;STOP 12GHz;:SENS:SWE:POIN 21;:FORM ASC;:CALC:PAR:DEL:ALL");
    // Defined in the order that measured() unpacks. The default traces were deleted above, so
    // these four are the only ones in its reply.
    inst.execute("CALC:PAR:DEF 'a',S11;DEF 'b',S21;DEF 'c',S12;DEF 'd',S22");
    inst.execute("SENS:CORR:COLL:METH:DEF 'x',TOSM,1,2");
    // TOSM needs seven acquisitions: open, short and match on each port, and one through. The
    // through is named as 2,1 here, so its ports may be given in either order.
    for (const char* s : {"OPEN,1", "SHOR,1", "MATC,1", "OPEN,2", "SHOR,2", "MATC,2", "THR,2,1"})
      inst.execute(std::string("SENS:CORR:COLL:SEL ") + s);
    // Continuous sweeping is off, so INIT is needed to take a sweep of the device once the new
    // calibration is saved.
    inst.execute("SENS:CORR:COLL:SAVE:SEL;:INIT");
    const std::vector<sim::SMatrix> got = measured(inst);
    const std::shared_ptr<const sim::DeviceModel> device = sim::makeBuiltInDevice(kind);
    sim::ChannelSettings s = sim::ChannelSettings::fresh(1);
    s.startHz = 8e9, s.stopHz = 12e9, s.points = 21;
    // The same stimulus as sent by command, built separately: 21 points from 8 to 12 GHz, 0.2 GHz
    // apart, so index 10 used below is 10 GHz.
    const std::vector<double> f = sim::sweepFrequencies(s);
    ASSERT_EQ(got.size(), f.size());
    for (size_t i = 0; i < f.size(); ++i) expectNear(got[i], device->sParameters(f[i]), 1e-9);
    // Raw, the analyser's errors show.
    inst.execute("SENS:CORR OFF");
    // No INIT is sent after the switch, yet the reading has to change. The limit is a million
    // times the 1e-9 allowed with correction on.
    EXPECT_GT(std::abs(measured(inst)[10][sim::kS11] - device->sParameters(f[10])[sim::kS11]), 1e-3);
    // A one-port device (nothing through to port 2) reads as well with a one-port calibration.
    if (device->sParameters(f[10])[sim::kS21] == C(0)) {
      // Defining a method discards the standards acquired for the one before, so open, short and
      // match are measured again. Correction was switched off above and no command turns it on:
      // SAVE has to do that.
      inst.execute("SENS:CORR:COLL:METH:DEF 'y',FOP,1;:SENS:CORR:COLL:SEL OPEN,1;:SENS:CORR:COLL:SEL SHOR,1");
      inst.execute("SENS:CORR:COLL:SEL MATC,1;:SENS:CORR:COLL:SAVE:SEL");
      // Only S11 is compared, as a one-port calibration of port 1 corrects nothing else.
      const std::vector<sim::SMatrix> one = measured(inst);
      for (size_t i = 0; i < f.size(); ++i)
        EXPECT_NEAR(std::abs(one[i][sim::kS11] - device->sParameters(f[i])[sim::kS11]), 0, 1e-9);
    }
    EXPECT_EQ(scpi_cases::errorsLeft(inst), "");
  }
}

TEST(Correction, AcquisitionsAreOverlappedAndAnAbortedOneIsNotMeasured) {
  sim::SimConfig config;  // 201 points at 10 kHz: a sweep takes 24.12 ms
  sim::Instrument inst(config);
  // The second argument is the simulated time in seconds at which the command arrives, which makes
  // the sweep's progress exact. *OPC asks for its bit to be set once the acquisition is over.
  inst.execute("INIT:CONT OFF;:SENS:CORR:COLL:METH:DEF 'a',REFL,1;:SENS:CORR:COLL:SEL OPEN,1;*OPC", 0);
  // At 10 ms the 24.12 ms sweep is still running: the operation condition shows 8 for sweeping,
  // and the event register has no operation-complete bit yet. At 30 ms both have turned round.
  EXPECT_EQ(inst.execute("STAT:OPER:COND?;*ESR?", 0.01), "8;0\n");
  EXPECT_EQ(inst.execute("STAT:OPER:COND?;*ESR?", 0.03), "0;1\n");
  // SAVE waits for a standard still being measured.
  inst.execute("SENS:CORR:COLL:SEL OPEN,1;:SENS:CORR:COLL:SAVE:SEL", 1);
  EXPECT_EQ(scpi_cases::errorsLeft(inst), "");
  // ABORt during the acquisition: the standard was not measured, and a later abort of another
  // standard's acquisition does not make it so.
  inst.execute("SENS:CORR:COLL:METH:DEF 'a',FOP,1;:SENS:CORR:COLL:SEL OPEN,1", 2);
  // Comes 10 ms into the sweep that began at 2 s, well before its end at 2.02412 s. The short's
  // acquisition is cut off in the same way below.
  inst.execute("ABOR", 2.01);
  inst.execute("SENS:CORR:COLL:SEL SHOR,1", 2.02);
  inst.execute("ABOR", 2.03);
  inst.execute("SENS:CORR:COLL:SEL MATC,1;:SENS:CORR:COLL:SAVE:SEL", 3);
  // Open and short are both missing, but only the first missing standard is named. The match was
  // complete, as SAVE waited for it.
  EXPECT_EQ(scpi_cases::errorsLeft(inst), "-200,\"Execution error;OPEN on port 1 not measured\"\n");
  // A second acquisition on the channel waits for the first to end.
  inst.execute("SENS:CORR:COLL:SEL OPEN,1;:SENS:CORR:COLL:SEL SHOR,1", 4);
  // At 30 ms the first acquisition has ended, at 24.12 ms, and the second runs until 48.24 ms. Had
  // they run side by side, the condition would be 0 by now.
  EXPECT_EQ(inst.execute("STAT:OPER:COND?", 4.03), "8\n");
  // Succeeds without another match: the one measured at 3 s still counts, because a refused SAVE
  // does not discard the standards.
  EXPECT_EQ(inst.execute("SENS:CORR:COLL:SAVE:SEL;:SENS:CORR?", 5), "1\n");
  EXPECT_EQ(scpi_cases::errorsLeft(inst), "");
}

}  // namespace
