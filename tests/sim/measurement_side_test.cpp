// The measuring side: the display formats' arithmetic, the averaging weights, and at the
// instrument the four S-parameters of one sweep, formats per trace, the frequency axis and
// averaged sweeps.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "channel/averaging.h"
#include "channel/trace_formats.h"
#include "instrument/instrument.h"

namespace {

using C = std::complex<double>;
using sim::DisplayFormat;

// The table covers the formats that can be judged point by point; group delay depends on the
// frequencies and has its own test below.
TEST(TraceFormats, EachFormatShowsThePointsAsAnAnalyserDoes) {
  // The fourth point has a tiny negative imaginary part, so its raw phase is -180 degrees where
  // the third has +180. Unwrapping adds 360 to bring it level with its neighbour, and that turn
  // stays in force: the final zero, with a raw phase of 0, comes out as 360. The same point checks
  // that the plain phase shows +180.
  const std::vector<C> trace = {C(0.5, 0), C(0, 0.5), C(-0.5, 0), C(-0.5, -1e-300), C(0, 0)};
  const std::vector<double> f = {1, 2, 3, 4, 5};
  struct Case {
    DisplayFormat format;
    std::vector<double> values;
  };
  // About -6.02 dB. The same magnitude of 0.5 gives a standing wave ratio of (1 + 0.5) / (1 - 0.5)
  // = 3, and a zero gives 1.
  const double db = 20 * std::log10(0.5);
  const Case cases[] = {
      {DisplayFormat::LogMagnitude, {db, db, db, db, -200}},  // a zero shows the floor, not -inf
      {DisplayFormat::LinearMagnitude, {0.5, 0.5, 0.5, 0.5, 0}},
      {DisplayFormat::Phase, {0, 90, 180, 180, 0}},             // -180 is shown as +180
      {DisplayFormat::UnwrappedPhase, {0, 90, 180, 180, 360}},  // as numpy.unwrap has it
      {DisplayFormat::Real, {0.5, 0, -0.5, -0.5, 0}},
      {DisplayFormat::Imaginary, {0, 0.5, 0, -1e-300, 0}},
      {DisplayFormat::Swr, {3, 3, 3, 3, 1}},
      {DisplayFormat::Smith, {0.5, 0, 0, 0.5, -0.5, 0, -0.5, -1e-300, 0, 0}},
      {DisplayFormat::Polar, {0.5, 0, 0, 0.5, -0.5, 0, -0.5, -1e-300, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(sim::formatShortName(c.format));
    const std::vector<double> got = sim::formatTrace(trace, f, c.format);
    // Smith and Polar return a real and an imaginary part for a point, ten values instead of five,
    // so the length has to be right before the values are compared by index.
    ASSERT_EQ(got.size(), c.values.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.values[i], 1e-12) << i;
  }
  // With a magnitude of 1 the ratio would divide by zero; the expected value is the number SCPI
  // uses for infinity.
  EXPECT_EQ(sim::formatTrace({C(1, 0)}, {1}, DisplayFormat::Swr)[0], 9.9e37);  // total reflection
}

TEST(TraceFormats, UnwrappedPhaseAndGroupDelayOfADelayLine) {
  // A pure delay of 1 ns: S = e^(-j w tau), its phase falls by 360 degrees per GHz.
  const double tau = 1e-9;
  std::vector<double> f;
  std::vector<C> trace;
  for (int i = 0; i < 41; ++i) {
    // The steps grow from 101 to 179 MHz, which is 36 to 64 degrees at 1 ns. Unwrapping works only
    // while neighbouring points differ by less than half a turn, and the uneven steps expose a
    // group delay that assumes a constant spacing.
    f.push_back(1e9 + i * 0.1e9 * (1 + 0.01 * i));  // uneven steps, under 180 degrees each
    trace.push_back(std::polar(0.9, -2 * std::numbers::pi * f.back() * tau));
  }
  const std::vector<double> unwrapped = sim::formatTrace(trace, f, DisplayFormat::UnwrappedPhase);
  const std::vector<double> wrapped = sim::formatTrace(trace, f, DisplayFormat::Phase);
  const std::vector<double> delay = sim::formatTrace(trace, f, DisplayFormat::GroupDelay);
  for (size_t i = 0; i < f.size(); ++i) {
    // Only differences from the first point are compared, because whole turns before the start
    // cannot be known from the trace: at 1 GHz the true phase is -360 degrees, but the first point
    // shows about 0.
    EXPECT_NEAR(unwrapped[i] - unwrapped[0], -360 * (f[i] - f[0]) * tau, 1e-6) << i;
    EXPECT_GT(wrapped[i], -180);
    EXPECT_LE(wrapped[i], 180);
    // Group delay is the fall of phase over the step in frequency. The tolerance is a millionth of
    // the delay and applies to the first and last points too.
    EXPECT_NEAR(delay[i], tau, 1e-15) << i;
  }
}

// Upper and lower case are alike, and a name is accepted in its long or its short form. MLO is
// neither, being a cut-off MLOG, and must be refused.
TEST(TraceFormats, NamesLongAndShort) {
  DisplayFormat f;
  ASSERT_TRUE(sim::parseDisplayFormat("mlogarithmic", f));
  EXPECT_EQ(f, DisplayFormat::LogMagnitude);
  ASSERT_TRUE(sim::parseDisplayFormat("GDEL", f));
  EXPECT_EQ(f, DisplayFormat::GroupDelay);
  ASSERT_TRUE(sim::parseDisplayFormat("uph", f));
  EXPECT_EQ(sim::formatShortName(f), std::string("UPH"));
  EXPECT_FALSE(sim::parseDisplayFormat("MLO", f));
  EXPECT_FALSE(sim::parseDisplayFormat("DB", f));
}

// The averaging weights, against the sweep-by-sweep rule they stand for.
TEST(Averaging, FoldingManySweepsEqualsFoldingThemOneByOne) {
  // The sweeps already in the mean, the averaging count, and the number of further sweeps to fold
  // in.
  struct Case {
    int in, count;
    long long m;
  };
  // The cases stay below the count, reach it exactly and pass it, starting from an empty mean, a
  // partly filled one and a full one.
  const Case cases[] = {{0, 1, 1},  {0, 1, 50},  {0, 16, 1},    {0, 16, 16},  {0, 16, 40},
                        {5, 16, 3}, {16, 16, 1}, {16, 16, 100}, {3, 4, 1000}, {0, 10000, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.in << " in, count " << c.count << ", " << c.m << " sweeps");
    // keep is the share of the old mean that is left; variance is the noise power of the new
    // sweeps in units of one sweep's.
    double keep = 1, variance = 0;
    int k = c.in;
    for (long long j = 0; j < c.m; ++j) {
      // The weight of a sweep is 1/k until k reaches the count and stays at 1/count from then on.
      // From an empty mean the first sweep weighs 1, so keep becomes 0 and variance 1; the second
      // weighs 1/2 and the variance is 1/4 + 1/4 = 1/2.
      k = std::min(k + 1, c.count);
      const double w = 1.0 / k;
      keep *= 1 - w;
      variance = variance * (1 - w) * (1 - w) + w * w;
    }
    const sim::AverageStep step = sim::foldSweeps(c.in, c.count, c.m);
    // The result must agree with the loop for any number of sweeps. Its noise is an amplitude,
    // hence the square root of the variance.
    EXPECT_NEAR(step.keep, keep, 1e-12);
    EXPECT_NEAR(step.noise, std::sqrt(variance), 1e-12);
    EXPECT_EQ(step.in, k);
  }
  // The plain mean of n sweeps has 1/sqrt(n) of one sweep's noise.
  EXPECT_NEAR(sim::foldSweeps(0, 64, 64).noise, 1.0 / 8, 1e-15);
}

std::vector<double> asciiValues(const std::string& reply) {
  std::vector<double> v;
  std::stringstream in(reply);
  std::string field;
  while (std::getline(in, field, ',')) v.push_back(std::stod(field));
  return v;
}

// Sweeps under this configuration take no time. A noise level of 0 means no noise at all, not 0
// dB, which the comparisons to 1e-12 below depend on; -40 stands for an amplitude of 0.01.
sim::SimConfig instant(sim::DeviceKind kind, double noiseDb = 0) {
  sim::SimConfig c;
  c.sweepTimeScale = 0;
  c.builtIn = kind;
  c.noiseDb = noiseDb;
  return c;
}

TEST(TwoPorts, OneSweepMeasuresEveryParameterOfTheDevice) {
  sim::Instrument inst(instant(sim::DeviceKind::BandPass, -60));
  // 41 points from 8 to 12 GHz are 100 MHz apart, so 10 GHz is point 20 and its two parts are
  // values 40 and 41 of the reply.
  inst.execute("*RST;:INIT:CONT OFF;:SENS:FREQ:STAR 8GHz;STOP 12GHz;:SENS:SWE:POIN 41;:FORM ASC");
  // Trc1 is deleted first so that the catalogue at the end lists just these four traces.
  inst.execute("CALC:PAR:DEL:ALL;:CALC:PAR:DEF 'a',S11;:CALC:PAR:DEF 'b',S21;:CALC:PAR:DEF 'c',S12");
  inst.execute("CALC:PAR:DEF 'd',S22;:INIT;*WAI");
  std::vector<std::vector<double>> data;
  for (const char* name : {"a", "b", "c", "d"}) {
    inst.execute(std::string("CALC:PAR:SEL '") + name + "'");
    data.push_back(asciiValues(inst.execute("CALC:DATA? SDATA")));
    ASSERT_EQ(data.back().size(), 82u);
  }
  // One sweep: reading again gives the same noise; the parameters differ, each its own noise.
  EXPECT_EQ(asciiValues(inst.execute("CALC:DATA? SDATA")), data[3]);
  EXPECT_NE(data[1], data[2]);  // S21 and S12 of a reciprocal device: equal but for the noise
  // Noise of -60 dB is an amplitude of 0.001, which leaves this limit a margin of about ten.
  for (size_t i = 0; i < 82; ++i) EXPECT_NEAR(data[1][i], data[2][i], 1e-2);
  const double centre21 = std::hypot(data[1][40], data[1][41]);  // 10 GHz
  EXPECT_NEAR(20 * std::log10(centre21), -0.5, 0.1);
  EXPECT_EQ(inst.execute("CALC:PAR:CAT?"), "\"a,S11,b,S21,c,S12,d,S22\"\n");
}

TEST(TwoPorts, AOnePortLoadLeavesPortTwoOpen) {
  sim::Instrument inst(instant(sim::DeviceKind::SeriesRlc));
  inst.execute("*RST;:INIT:CONT OFF;:SENS:SWE:POIN 3;:FORM ASC;:CALC:PAR:DEF 'x',S21;:CALC:PAR:DEF 'y',S22");
  // Through the analyser's errors and its factory correction: the device to rounding.
  const std::vector<double> s21 = asciiValues(inst.execute("CALC:PAR:SEL 'x';:CALC:DATA? SDATA"));
  const std::vector<double> s22 = asciiValues(inst.execute("CALC:PAR:SEL 'y';:CALC:DATA? SDATA"));
  // A reflection of 1 at three points, as real and imaginary pairs.
  const std::vector<double> open{1, 0, 1, 0, 1, 0};
  ASSERT_EQ(s21.size(), 6u);
  ASSERT_EQ(s22.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(s21[i], 0, 1e-12);
    EXPECT_NEAR(s22[i], open[i], 1e-12);
  }
}

TEST(DisplayFormats, EachTraceKeepsItsOwnAndFdataFollowsIt) {
  sim::Instrument inst(instant(sim::DeviceKind::Through));
  inst.execute("*RST;:INIT:CONT OFF;:SENS:FREQ:STAR 1GHz;STOP 3GHz;:SENS:SWE:POIN 3;:FORM ASC");
  inst.execute("CALC:PAR:DEF 'T',S21;:CALC:PAR:SEL 'T';:CALC:FORM PHAS");
  EXPECT_EQ(inst.execute("CALC:FORM?;:CALC:PAR:SEL 'Trc1';:CALC:FORM?"), "PHAS;MLOG\n");
  inst.execute("CALC:PAR:SEL 'T'");
  const std::vector<double> sdata = asciiValues(inst.execute("CALC:DATA? SDATA"));
  struct Case {
    const char* format;
    size_t values;
  };
  for (const Case c : {Case{"MLOG", 3},
                       {"MLINear", 3},
                       {"PHASe", 3},
                       {"UPH", 3},
                       {"REAL", 3},
                       {"IMAG", 3},
                       {"SWR", 3},
                       {"SMITh", 6},
                       {"POL", 6},
                       {"GDELay", 3}}) {
    SCOPED_TRACE(c.format);
    inst.execute(std::string("CALC:FORM ") + c.format);
    const std::vector<double> fdata = asciiValues(inst.execute("CALC:DATA? FDATA"));
    ASSERT_EQ(fdata.size(), c.values);
    // Both two-value formats show the complex data unchanged, so FDATA must equal SDATA exactly.
    if (c.values == 6) {
      EXPECT_EQ(fdata, sdata);
    }
  }
  // The line delays by 25 mm / 0.7 c.
  inst.execute("CALC:FORM GDEL");
  // Index 1 is the middle one of the three points; the delay is about 119 ps.
  EXPECT_NEAR(asciiValues(inst.execute("CALC:DATA? FDATA"))[1], 0.025 / (0.7 * 299792458.0), 1e-15);
  inst.execute("FORM REAL,64;:CALC:FORM SMIT");
  EXPECT_EQ(inst.execute("CALC:DATA? FDATA").substr(0, 4), "#248");  // 3 points x 2 values x 8 bytes
  // The line is carried on after an error. BOGUS is refused first; once the traces are deleted,
  // both the setting and the query of the format fail for want of a selected trace, so the reply
  // is empty and three errors are queued.
  EXPECT_EQ(inst.execute("CALC:FORM BOGUS;:CALC:PAR:DEL:ALL;:CALC:FORM MLOG;:CALC:FORM?"), "");
  // The reset brings back a selected trace in the default format but leaves the error queue alone,
  // which is why the errors can still be read afterwards.
  EXPECT_EQ(inst.execute("*RST;:CALC:FORM?"), "MLOG\n");
  EXPECT_EQ(inst.execute("SYST:ERR:ALL?"),
            "-224,\"Illegal parameter value;BOGUS\",-221,\"Settings conflict;no trace selected\","
            "-221,\"Settings conflict;no trace selected\"\n");
}

TEST(FrequencyAxis, OneFrequencyPerPointInTheDataFormat) {
  sim::Instrument inst(instant(sim::DeviceKind::SeriesRlc));
  inst.execute("*RST;:SENS:FREQ:STAR 1GHz;STOP 2GHz;:SENS:SWE:POIN 5;:FORM ASC");
  EXPECT_EQ(asciiValues(inst.execute("SENS:FREQ:DATA?")), (std::vector<double>{1e9, 1.25e9, 1.5e9, 1.75e9, 2e9}));
  inst.execute("SENS:SWE:TYPE LOG;:SENS:FREQ:STAR 1MHz;STOP 1GHz;:SENS:SWE:POIN 4");
  const std::vector<double> log = asciiValues(inst.execute("CALC:X?"));
  ASSERT_EQ(log.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(log[i] / std::pow(10.0, 6 + i), 1, 1e-9);  // decades apart
  inst.execute("FORM REAL,64;:FORM:BORD NORM");
  const std::string block = inst.execute("CALCulate1:X:VALues?");
  // Four frequencies of 8 bytes make 32; the axis has one value a point, without an imaginary
  // part. The data starts after these four header characters.
  ASSERT_EQ(block.substr(0, 4), "#232");
  unsigned char first[8];
  for (int i = 0; i < 8; ++i) first[i] = static_cast<unsigned char>(block[4 + i]);
  EXPECT_EQ(first[0], 0x41);  // 1e6 as a big-endian double: 0x412E848000000000
  EXPECT_EQ(first[1], 0x2E);
}

// The spread of a noisy match's S11 (the device gives 0, so all of it is noise).
double noiseOf(sim::Instrument& inst, double now = 0) {
  const std::vector<double> v = asciiValues(inst.execute("CALC:DATA? SDATA", now));
  double sum = 0;
  for (double x : v) sum += x * x;
  // Real and imaginary parts are counted as separate values, so this is the spread of one part:
  // the total noise amplitude divided by the square root of 2.
  return std::sqrt(sum / static_cast<double>(v.size()));
}

TEST(Averaging, TheNoiseOfTheMeanFallsAsOneOverTheRootOfTheSweeps) {
  sim::Instrument inst(instant(sim::DeviceKind::Match, -40));
  // The 2001 points give 4002 values, enough to keep the measured spread within a few percent of
  // the true one.
  inst.execute("*RST;:INIT:CONT OFF;:SENS:SWE:POIN 2001;:FORM ASC;:INIT");
  const double single = noiseOf(inst);
  EXPECT_NEAR(single, 0.01 / std::sqrt(2.0), 0.001);  // -40 dB, split between re and im
  // One INIT runs as many sweeps as SWE:COUN says, here just enough to fill the mean of 64.
  inst.execute("SENS:AVER ON;:SENS:AVER:COUN 64;:SENS:SWE:COUN 64;:INIT");
  EXPECT_NEAR(noiseOf(inst) / single, 1.0 / 8, 0.015);
  EXPECT_EQ(inst.execute("SENS:AVER?;:SENS:AVER:COUN?;:SENS:SWE:COUN?"), "1;64;64\n");
  // Cleared, the next single sweep is alone in the mean again.
  inst.execute("SENS:AVER:CLE;:SENS:SWE:COUN 1;:INIT");
  EXPECT_NEAR(noiseOf(inst) / single, 1, 0.1);
  // Beyond COUNt the mean runs on: 16 weighs like 16, however many sweeps come.
  inst.execute("SENS:AVER:COUN 16;:SENS:AVER:CLE;:SENS:SWE:COUN 1000;:INIT");
  // With a fixed weight w the variance settles at w / (2 - w). For w = 1/16 that is 1/31, a noise
  // of about 0.18 and not the 1/4 of a plain mean of 16.
  EXPECT_NEAR(noiseOf(inst) / single, sim::foldSweeps(0, 16, 1000).noise, 0.03);
  inst.execute("*RST");
  EXPECT_EQ(inst.execute("SENS:AVER?;:SENS:AVER:COUN?;:SENS:SWE:COUN?"), "0;16;1\n");
  inst.execute("SENS:AVER:COUN 0;:SENS:SWE:COUN 10001");
  EXPECT_EQ(inst.execute("SYST:ERR:ALL?"),
            "-222,\"Data out of range;SENS:AVER:COUN 0\",-222,\"Data out of range;:SENS:SWE:COUN 10001\"\n");
}

TEST(Averaging, ContinuousSweepsFoldInEverySweepThatPassed) {
  sim::SimConfig config = instant(sim::DeviceKind::Match, -40);
  config.sweepTimeScale = 1;
  sim::Instrument inst(config);
  inst.execute("*RST;:SENS:SWE:POIN 2001;:SENS:BAND 1MHz;:FORM ASC", 0);  // 2001 x 21 us = 42 ms a sweep
  const double single = noiseOf(inst);
  // In 100 s about 2380 sweeps of 42 ms pass. The exact number does not matter for the comparison
  // below: the noise has long settled at 1/7 for a count of 25, so 2000 serves as well.
  inst.execute("SENS:AVER:COUN 25;:SENS:AVER ON", 0);
  // Thousands of sweeps later.
  EXPECT_NEAR(noiseOf(inst, 100) / single, sim::foldSweeps(0, 25, 2000).noise, 0.03);
}

TEST(Averaging, AnInitiateOfManySweepsCompletesAfterTheLast) {
  sim::SimConfig config = instant(sim::DeviceKind::Match);
  // Undoes the zero time scale of instant(), since the end of the sweeps is what is measured here.
  config.sweepTimeScale = 1;
  sim::Instrument inst(config);
  inst.execute("*RST;:INIT:CONT OFF;:SENS:SWE:POIN 101;:SENS:SWE:COUN 16", 0);
  sim::Conversation waiter;
  inst.receiveLine(waiter, "INIT;*OPC?");
  // run returns the time at which the waiting *OPC? can go on, 1.19392 s, without moving the clock
  // there. The query at 1.1 s therefore still comes in order and finds the ninth sweep running.
  EXPECT_NEAR(inst.run(waiter, 1), 1 + 16 * 0.01212, 1e-9);
  EXPECT_EQ(inst.execute("STAT:OPER:COND?", 1.1), "8\n");  // sweeping all along
}

}  // namespace
