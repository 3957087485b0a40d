// Touchstone v1 files as vnasim reads them: units, pair formats, comments, 2-port files, the
// errors a malformed file gives, and the replayed device between and beyond the file's points.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "devices/touchstone.h"
#include "devices/touchstone_writer.h"

namespace {

using sim::TouchstonePoint;

// Each text holds exactly two data points and the checks look at the second, so a unit or pair
// format applied only to the first point would show.
TEST(Touchstone, ReadsUnitsFormatsCommentsAndTwoPortFiles) {
  struct Case {
    const char* name;
    const char* text;
    int ports;
    // In hertz whatever unit the text uses: "2" under khz must come out as 2e3.
    double f1Hz;      // the second point's frequency
    double re1, im1;  // and its S11
  };
  // Magnitude 1 at 45 degrees has cos 45 = sin 45 = sqrt(0.5) for both parts; reading the angle as
  // radians would give other values.
  const double c45 = std::sqrt(0.5);
  // In the dB row, 10^(-6.0206/20) is 0.5 and the angle of 180 degrees turns it to -0.5; dividing
  // by 10 instead of 20 would give -0.25. In the noise row, the last line's frequency falls from 2
  // back to 1, and its five numbers must not become a third point.
  const Case cases[] = {
      {"defaults: GHz, MA", "! a comment\n\n1 1 0\n2 1 90 ! trailing comment\n", 1, 2e9, 0, 1},
      {"Hz and dB", "# Hz S DB R 50\n100 0 0\n200 -6.0205999132796239 180\n", 1, 200, -0.5, 0},
      {"kHz and RI, any case, tabs and commas", "#\tkhz s ri r 50.0\n1, 0.1, 0.2\n2\t0.3\t-0.4\n", 1, 2e3, 0.3, -0.4},
      {"MHz, MA in degrees", "# MHZ S MA R 50\n1 1 0\n3 1 45\n", 1, 3e6, c45, c45},
      {"2-port: S11 of each point, noise data ignored",
       "# GHz S RI R 50\n1 0.1 0.2 9 9 9 9 9 9\n2 0.3 0.4 9 9 9 9 9 9\n1 2 3 4 5\n", 2, 2e9, 0.3, 0.4},
      {"2-port points across lines", "# GHz S RI R 50\n1 0.1 0.2 9 9\n 9 9 9 9\n2 0.5 0.6 9 9 9 9 9 9\n", 2, 2e9, 0.5,
       0.6},
      {"a later option line is ignored", "# MHz S RI R 50\n1 0 0\n# GHz S MA R 75\n2 0.5 0.5\n", 1, 2e6, 0.5, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const sim::Result<std::vector<TouchstonePoint>> parsed = sim::parseTouchstone(c.text, c.ports);
    // Fatal, because the next line dereferences the result; a failure here also ends the remaining
    // cases.
    ASSERT_TRUE(parsed) << parsed.failure().detail;
    const std::vector<TouchstonePoint>& points = *parsed;
    ASSERT_EQ(points.size(), 2u);
    EXPECT_DOUBLE_EQ(points[1].frequencyHz, c.f1Hz);
    // The tolerance is needed for the angle formats: sin(pi) in doubles is about 1e-16, not 0.
    EXPECT_NEAR(points[1].s[sim::kS11].real(), c.re1, 1e-12);
    EXPECT_NEAR(points[1].s[sim::kS11].imag(), c.im1, 1e-12);
  }
}

TEST(Touchstone, AMalformedFileNamesItsLineAndTheFault) {
  struct Case {
    const char* text;
    int ports;
    const char* error;
  };
  // A repeated frequency is refused like a falling one. A 2-port point takes 9 numbers, the
  // frequency and four pairs, so a file that ends after 4 of them is an error. In the last row
  // 4550390 dB means 10^227519.5, while a double ends near 1.8e308.
  const Case cases[] = {
      {"# GHz Z MA R 50\n1 1 0\n", 1, "1: the file holds Z-parameters; only S-parameters can be replayed"},
      {"! 75 ohm\n# GHz S MA R 75\n1 1 0\n", 1,
       "2: the reference impedance is 75 ohm; the simulated analyser measures against 50 ohm"},
      {"# GHz S MA R\n1 1 0\n", 1, "1: R in the option line needs a reference impedance"},
      {"# GHz S XY R 50\n", 1, "1: unknown word 'XY' in the option line"},
      {"1 1 0\n\n2 0.5 abc\n", 1, "3: expected a number, found 'abc'"},
      {"1 1 0\n2 1 0\n2 1 0\n", 1, "3: frequencies must rise from point to point"},
      {"1 1 0\n2 1\n", 1, "2: a 1-port point needs 3 numbers (frequency and one pair), found 2"},
      {"1 1 0 2 3 4 5 6 7\n2 1 0 0\n", 2, "2: the last point has 4 of its 9 numbers"},
      {"! only a comment\n", 1, "1: the file holds no data points"},
      {"[Version] 2.0\n", 1, "1: this is a Touchstone 2 keyword; only version 1 files are read"},
      {"-1 1 0\n", 1, "1: the frequency must be a finite number >= 0"},
      {"1 nan 0\n", 1, "1: expected a number, found 'nan'"},
      {"1 1 0\n# MHz S RI R 50\n2 1 0\n", 1, "2: the option line must come before the data"},
      {"# GHz S DB R 50\n1 -3 0\n2 4550390 90\n", 1,
       "3: S11 of this point is beyond any finite number (its magnitude overflows)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const sim::Result<std::vector<TouchstonePoint>> parsed = sim::parseTouchstone(c.text, c.ports);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.failure().detail, c.error);
  }
}

TEST(Touchstone, TwoPortFilesGiveAllFourParametersInTheFormatsOrder) {
  // S11 S21 S12 S22 per line, here all different, so that a swap shows.
  const char* text =
      "# MHz S RI R 50\n"
      "100 0.1 0.0 0.2 0.0 0.3 0.0 0.4 0.0\n"
      "300 0.5 0.1 0.6 0.2 0.7 0.3 0.8 0.4\n";
  // Not const, so that the points can be moved into the device and the variable assigned again
  // further down.
  sim::Result<std::vector<TouchstonePoint>> parsed = sim::parseTouchstone(text, 2);
  ASSERT_TRUE(parsed) << parsed.failure().detail;
  sim::TouchstoneDevice dut(std::move(*parsed));
  const sim::SMatrix mid = dut.sParameters(200e6);  // halfway in re and im
  // Rows follow the file's column order, which the loop index also takes as the order of
  // SParameter. S21, for example, is (0.2 + 0.6) / 2 = 0.4 and (0.0 + 0.2) / 2 = 0.1.
  const double want[4][2] = {{0.3, 0.05}, {0.4, 0.1}, {0.5, 0.15}, {0.6, 0.2}};
  for (int k = 0; k < sim::kSParameterCount; ++k) {
    SCOPED_TRACE(sim::sParameterName(static_cast<sim::SParameter>(k)));
    EXPECT_NEAR(mid[k].real(), want[k][0], 1e-15);
    EXPECT_NEAR(mid[k].imag(), want[k][1], 1e-15);
  }
  // A one-port file's device has port 2 open and no transmission.
  parsed = sim::parseTouchstone("1 0.5 0\n", 1);
  ASSERT_TRUE(parsed) << parsed.failure().detail;
  // Without an option line the text means 1 GHz and magnitude 0.5 at 0 degrees. The query falls on
  // the file's only point, so the matrices can be compared exactly.
  EXPECT_EQ(sim::TouchstoneDevice(*parsed).sParameters(1e9), sim::onePort(0.5));
  // The parameter that overflows is named.
  parsed = sim::parseTouchstone("# GHz S DB R 50\n1 -3 0 4550390 0 -3 0 -3 0\n", 2);
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.failure().detail, "2: S21 of this point is beyond any finite number (its magnitude overflows)");
}

TEST(Touchstone, ReplayIsLinearBetweenPointsAndHeldBeyondThem) {
  // The spacing is uneven, 1 GHz and then 2 GHz, so the weight has to come from the interval the
  // frequency falls in.
  sim::TouchstoneDevice dut(
      {{1e9, sim::onePort({0.2, -0.4})}, {2e9, sim::onePort({0.6, 0.0})}, {4e9, sim::onePort({-0.6, 0.8})}});
  struct Case {
    double f, re, im;
  };
  // 1.25 GHz is a quarter of the way: 0.2 + 0.25 * 0.4 = 0.3. At 3 GHz the real parts 0.6 and -0.6
  // cancel and leave magnitude 0.4; interpolating magnitudes, 0.6 and 1, would give 0.8.
  const Case cases[] = {
      {1e9, 0.2, -0.4}, {1.25e9, 0.3, -0.3}, {2e9, 0.6, 0.0},
      {3e9, 0.0, 0.4},  {0.5e9, 0.2, -0.4},  // below the file: its first point
      {9e9, -0.6, 0.8},                      // above: its last
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f);
    EXPECT_NEAR(dut.sParameters(c.f)[sim::kS11].real(), c.re, 1e-15);
    EXPECT_NEAR(dut.sParameters(c.f)[sim::kS11].imag(), c.im, 1e-15);
  }
  // The largest values a file may hold interpolate without overflow.
  const double big = std::numeric_limits<double>::max();
  // The difference of the two ends, big - (-big), is already infinite, so a + t * (b - a) would
  // fail here; weighting each end before adding stays finite.
  sim::TouchstoneDevice extreme({{1e9, sim::onePort({-big, big})}, {2e9, sim::onePort({big, -big})}});
  EXPECT_TRUE(std::isfinite(extreme.sParameters(1.5e9)[sim::kS11].real()));
  EXPECT_TRUE(std::isfinite(extreme.sParameters(1.25e9)[sim::kS11].imag()));
}

// The points are scanned in file order, and both the real and the imaginary part count, for NaN as
// for infinity.
TEST(TouchstoneExport, TheFirstValueThatIsNotFiniteIsNamed) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<TouchstonePoint> points(3);
  for (size_t i = 0; i < points.size(); ++i) points[i].frequencyHz = 1e9 * static_cast<double>(i + 1);
  EXPECT_EQ(sim::firstNonFiniteValue(points, 2, sim::kS11), std::nullopt);
  // The later point is spoiled too, in S11, so the expected answer shows that an earlier point
  // wins over an earlier parameter.
  points[2].s[sim::kS11] = {0, -std::numeric_limits<double>::infinity()};
  points[1].s[sim::kS12] = {nan, 0};
  // Points are numbered from 1, so points[1] is "point 2". With two ports all four parameters are
  // checked, although S11 is passed.
  EXPECT_EQ(sim::firstNonFiniteValue(points, 2, sim::kS11), "point 2 (2e+09 Hz), S12");
  // A .s1p holds one parameter: the others' values do not matter.
  EXPECT_EQ(sim::firstNonFiniteValue(points, 1, sim::kS11), "point 3 (3e+09 Hz), S11");
  // With one port the last argument picks the parameter to check, and S22 is finite in all three
  // points.
  EXPECT_EQ(sim::firstNonFiniteValue(points, 1, sim::kS22), std::nullopt);
}

}  // namespace
