// The listing's arithmetic and line format, and the CR LF text stream.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "setup_script.h"
#include "text_stream.h"
#include "trace_listing.h"

namespace {

// What print writes to a stream, byte for byte (a binary temporary file: no translation).
std::string printed(void (*print)(std::FILE*, const void*), const void* arg) {
  std::FILE* f = std::tmpfile();
  print(f, arg);
  // C requires a flush or a reposition between writing and reading the same stream; this does both
  // and starts the read at the first byte.
  std::rewind(f);
  std::string s;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
  std::fclose(f);
  return s;
}

TEST(TraceListing, FrequenciesOfTheBuiltInPlanAreWholeMegahertz) {
  ASSERT_EQ(kSweepPlan.points, 101);
  // The step is (12000 - 100) / 100 = 119 MHz. Whole numbers of this size are exact in a double,
  // so plain equality is the right test.
  for (int i = 0; i < 101; ++i) EXPECT_EQ(sweepFrequencyMHz(kSweepPlan, i), 100.0 + 119.0 * i) << i;
}

TEST(TraceListing, FrequencyIsRoundedOnceFromExtendedPrecision) {
  // From 0.1 to 0.7 in three points, the middle one differs in its last bit between a
  // computation held in doubles (0.40000000000000002) and one held in 64-bit mantissas.
  SweepPlan plan{0.1, 0.7, 3};
  // Plain equality again: a comparison that tolerates a few units in the last place would accept
  // 0.40000000000000002 too.
  EXPECT_EQ(sweepFrequencyMHz(plan, 1), 0.39999999999999997);
  EXPECT_EQ(sweepFrequencyMHz(plan, 0), 0.1);
  EXPECT_EQ(sweepFrequencyMHz(plan, 2), 0.7);
}

TEST(TraceListing, LinesFollowTheFixedFormat) {
  struct Case {
    double f, re, im;
    const char* line;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The frequency keeps six significant digits, so 1234567 becomes 1.23457e+06, while both parts
  // get six decimals: -1e-7 rounds to zero but keeps its minus sign.
  const Case cases[] = {
      {100, 0.5, -0.25, "100 MHz\tRe: 0.500000\tIm: -0.250000\r\n"},
      {12000, 1, 0, "12000 MHz\tRe: 1.000000\tIm: 0.000000\r\n"},
      {1234567, -1e-7, 123.4567891, "1.23457e+06 MHz\tRe: -0.000000\tIm: 123.456789\r\n"},
      {0.5, inf, -inf, "0.5 MHz\tRe: inf\tIm: -inf\r\n"},
      {0.5, nan, std::copysign(nan, -1.0), "0.5 MHz\tRe: nan\tIm: -nan\r\n"},  // the sign bit shows
  };
  for (const Case& c : cases) {
    struct Arg {
      const Case* c;
    } arg{&c};
    std::string out = printed(
        [](std::FILE* f, const void* a) {
          const Case& k = *static_cast<const Arg*>(a)->c;
          printListingLine(f, k.f, ComplexPoint{k.re, k.im});
        },
        &arg);
    EXPECT_EQ(out, c.line);
  }
  // The widest finite value is printed whole.
  char widest[400];
  std::snprintf(widest, sizeof widest, "%f", -std::numeric_limits<double>::max());
  std::string out = printed(
      [](std::FILE* f, const void*) {
        printListingLine(f, 1, ComplexPoint{-std::numeric_limits<double>::max(), 0});
      },
      nullptr);
  EXPECT_EQ(out, "1 MHz\tRe: " + std::string(widest) + "\tIm: 0.000000\r\n");
  // One sign, 309 digits, the point and six decimals make 317, so the 400-byte buffer cut nothing
  // off.
  EXPECT_EQ(std::strlen(widest), 317u);
}

TEST(TraceListing, PrintsExactlyThePlansPointsFromTheTraceBytes) {
  // Room for 1000 points of 16 bytes, so the end of the listing must come from the plan's 101
  // points. Static, so that the lambda can use it without a capture.
  static unsigned char trace[16000] = {};
  ComplexPoint p{0.5, -0.25};
  std::memcpy(trace + 16 * 100, &p, sizeof p);
  std::string out = printed(
      [](std::FILE* f, const void*) {
        printTraceListing(f, SweepPlan{100.0, 12000.0, 101}, trace);
      },
      nullptr);
  size_t lines = 0;
  for (char c : out) lines += c == '\n';
  EXPECT_EQ(lines, 101u);
  // The point set above has index 100, the plan's last. Its line is 38 bytes long with CR LF, so a
  // match at size - 38 means that nothing follows it.
  EXPECT_EQ(out.rfind("12000 MHz\tRe: 0.500000\tIm: -0.250000\r\n"), out.size() - 38);
  EXPECT_EQ(out.find("100 MHz\tRe: 0.000000\tIm: 0.000000\r\n"), 0u);
}

TEST(TextStream, EveryLineFeedBecomesCrLf) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {{"Data ready\r\n", "Data ready\r\r\n"},
                        {"Error: 0,\"No error\"\n\r\n", "Error: 0,\"No error\"\r\n\r\r\n"},
                        {"\n\n", "\r\n\r\n"},
                        {"no line end", "no line end"},
                        {"", ""}};
  for (const Case& c : cases) {
    // At worst every byte doubles; the longest input here has 22 bytes and so needs at most 44.
    char out[64];
    size_t n = translateLineFeeds(c.in.data(), c.in.size(), out);
    EXPECT_EQ(std::string(out, n), c.out);
  }
}

}  // namespace
