// The built-in devices as circuit theory has them: passive and reciprocal at every frequency the
// analyser sweeps, one-port loads with port 2 open, and the two-port devices' transmission.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <string>

#include "devices/band_pass_filter.h"
#include "devices/built_in_devices.h"

namespace {

double db(std::complex<double> s) { return 20 * std::log10(std::abs(s)); }

TEST(BuiltInDevices, ArePassiveAndReciprocalAcrossTheRange) {
  for (const char* name : {"series-rlc", "parallel-rlc", "open", "short", "match", "through", "band-pass"}) {
    SCOPED_TRACE(name);
    sim::DeviceKind kind;
    ASSERT_TRUE(sim::parseDeviceKind(name, kind));
    const auto dut = sim::makeBuiltInDevice(kind);
    for (double f = 100e3; f <= 20e9; f *= 1.05) {
      const sim::SMatrix s = dut->sParameters(f);
      // What goes in at a port comes back or goes through, less what the device loses.
      EXPECT_LE(std::norm(s[sim::kS11]) + std::norm(s[sim::kS21]), 1 + 1e-12) << f;
      EXPECT_LE(std::norm(s[sim::kS22]) + std::norm(s[sim::kS12]), 1 + 1e-12) << f;
      EXPECT_NEAR(std::abs(s[sim::kS21] - s[sim::kS12]), 0, 1e-12) << f;
    }
  }
  sim::DeviceKind kind;
  EXPECT_FALSE(sim::parseDeviceKind("lowpass", kind));
}

TEST(BuiltInDevices, OnePortLoadsLeavePortTwoOpen) {
  const auto open = sim::makeBuiltInDevice(sim::DeviceKind::Open);
  const sim::SMatrix s = open->sParameters(100e3);  // the line is almost lossless and short here
  EXPECT_NEAR(std::abs(s[sim::kS11] - 1.0), 0, 1e-3);
  EXPECT_EQ(s[sim::kS21], 0.0);
  EXPECT_EQ(s[sim::kS12], 0.0);
  EXPECT_EQ(s[sim::kS22], 1.0);
}

TEST(BuiltInDevices, TheThroughLineIsMatchedAndLosesALittle) {
  const auto line = sim::makeBuiltInDevice(sim::DeviceKind::Through);
  const sim::SMatrix s = line->sParameters(10e9);
  EXPECT_EQ(s[sim::kS11], 0.0);
  EXPECT_EQ(s[sim::kS22], 0.0);
  // 0.5 Np/m at 1 GHz x sqrt(10) over 25 mm; the phase of 25 mm at 0.7 c.
  EXPECT_NEAR(std::abs(s[sim::kS21]), std::exp(-0.5 * std::sqrt(10.0) * 0.025), 1e-12);
  EXPECT_NEAR(std::arg(s[sim::kS21]),
              std::remainder(-2 * std::numbers::pi * 10e9 * 0.025 / (0.7 * 299792458.0), 2 * std::numbers::pi), 1e-9);
}

TEST(BuiltInDevices, TheBandPassFilterPassesItsBandAndStopsTheRest) {
  const sim::BandPassFilter filter;
  struct Case {
    double f;
    double minDb, maxDb;  // of S21
  };
  const Case cases[] = {
      {10e9, -1.0, -0.1},  // centre: the resonators' loss, nothing else
      {9.3e9, -2.0, -0.1}, {10.7e9, -2.0, -0.1}, {5e9, -200, -60}, {20e9, -200, -60},  // an octave away
      {1e9, -300, -100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f);
    const sim::SMatrix s = filter.sParameters(c.f);
    EXPECT_GE(db(s[sim::kS21]), c.minDb);
    EXPECT_LE(db(s[sim::kS21]), c.maxDb);
  }
  // Symmetric: both ports alike; in band it is matched (return loss better than 15 dB).
  const sim::SMatrix centre = filter.sParameters(10e9);
  EXPECT_NEAR(std::abs(centre[sim::kS11] - centre[sim::kS22]), 0, 1e-12);
  EXPECT_LT(db(centre[sim::kS11]), -15);
}

TEST(BuiltInDevices, TheBandPassFiltersHelpGivesItsOwnFigures) {
  // The help (and from it the man page) states S21 at 8, 10 and 12 GHz to 0.1 dB: the filter's
  // skirts are not symmetric, and the text must say what the model computes.
  const sim::BandPassFilter filter;
  std::string text;
  for (const sim::DeviceHelpGroup& g : sim::builtInDevicesHelp())
    for (const sim::DeviceHelpRow& row : g.rows)
      if (std::string(row.name) == "band-pass") text = row.text;
  std::replace(text.begin(), text.end(), '\n', ' ');
  char figures[120];
  std::snprintf(figures, sizeof figures, "S21 about %.1f dB at 10 GHz, %.1f dB at 8 GHz and %.1f dB at 12 GHz",
                db(filter.sParameters(10e9)[sim::kS21]), db(filter.sParameters(8e9)[sim::kS21]),
                db(filter.sParameters(12e9)[sim::kS21]));
  EXPECT_NE(text.find(figures), std::string::npos) << text << "\nshould say: " << figures;
}

}  // namespace
