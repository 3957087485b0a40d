// Pure logic behind channels and markers: headers with numeric suffixes, lines with blocks, and
// the searches markers make on a trace.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "channel/marker_search.h"
#include "instrument/line_assembler.h"
#include "scpi/header_match.h"
#include "scpi/scpi_program.h"

namespace {

TEST(HeaderMatch, SuffixesAreGivenPerNumberedNodeAndBoundedWhereThePatternSaysSo) {
  const auto pattern = sim::compilePattern("[SENSe#]:CALCulate#:MARKer#10:X");
  struct Case {
    const char* header;
    sim::Match match;
    std::vector<int> suffixes;
  };
  const Case cases[] = {
      {"CALC:MARK:X", sim::Match::Yes, {-1, -1, -1}},     {"SENS3:CALC2:MARK10:X", sim::Match::Yes, {3, 2, 10}},
      {"CALC999:MARK1:X", sim::Match::Yes, {-1, 999, 1}},  // a channel number: the command layer checks it
      {"CALC:MARK11:X", sim::Match::BadSuffix, {}},       {"CALC:MARK0:X", sim::Match::BadSuffix, {}},
      {"CALC:MARK:X2", sim::Match::BadSuffix, {}},        {"CALC:MARK", sim::Match::No, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    const sim::ParsedLine line = sim::parseProgramLine(std::string(c.header) + "?");
    ASSERT_EQ(line.units.size(), 1u);
    const sim::HeaderMatch m = sim::matchHeader(pattern, line.units[0].path);
    EXPECT_EQ(m.match, c.match);
    EXPECT_EQ(m.suffixes, c.suffixes);
  }
  EXPECT_EQ(sim::displayPattern("DISPlay:WINDow#16:TRACe#32:FEED"), "DISPlay:WINDow#:TRACe#:FEED");
}

struct Fed {
  std::vector<std::string> lines;
  int overlong = 0;
};

void feed(sim::LineAssembler& a, Fed& out, const std::string& bytes, size_t piece = 7) {
  for (size_t i = 0; i < bytes.size(); i += piece)
    a.feed(
        std::string_view(bytes).substr(i, piece), [&](std::string l) { out.lines.push_back(std::move(l)); },
        [&] { ++out.overlong; });
}

TEST(LineAssembler, ABlockIsDataAndOnlyAnUploadMayPassTheLineLimit) {
  sim::LineAssembler a(64);
  Fed f;
  feed(a, f, "X #15a\nb\nc;*IDN?\nY 'quoted #15'\n");  // an LF inside a block does not end the line
  ASSERT_EQ(f.lines.size(), 2u);
  EXPECT_EQ(f.lines[0], "X #15a\nb\nc;*IDN?");
  EXPECT_EQ(f.lines[1], "Y 'quoted #15'");  // in a string, '#' starts nothing

  const std::string payload(1000, '\n');
  f = {};
  feed(a, f, "mmem:data 'f',#41000" + payload + "\n*IDN?\n", 333);
  ASSERT_EQ(f.lines.size(), 2u);
  EXPECT_EQ(f.lines[0].size(), 20u + 1000u);
  EXPECT_EQ(f.lines[1], "*IDN?");

  // Which headers may carry a block past the limit: a file upload and a calibration's terms, first
  // in their line, in any of their forms.
  const struct {
    const char* header;
    bool upload;
  } headers[] = {
      {"mmem:data 'f',", true},
      {" :MMEMORY:DATA 'f',", true},
      {"SENS:CORR:CDAT 'ISOLATION',1,2,", true},
      {"sense12:correction:cdata 'x',", true},
      {"CORR:CDATA 'x',", true},
      {"SYST:ERR ", false},
      {"*IDN?;MMEM:DATA 'f',", false},
      {"SENS:CORR:CDATX 'x',", false},
      {"SENS1X:CORR:CDAT 'x',", false},
      {"CORR1:SENS:CDAT 'x',", false},
  };
  for (const auto& h : headers) {
    SCOPED_TRACE(h.header);
    f = {};
    feed(a, f, h.header + std::string("#41000") + payload + "\n*IDN?\n");
    EXPECT_EQ(f.overlong, h.upload ? 0 : 1);  // what is not an upload is dropped as too long
    if (h.upload) {
      EXPECT_EQ(f.lines.size(), 2u);
    }
    EXPECT_EQ(f.lines.back(), "*IDN?");
  }
}

TEST(LineAssembler, UploadsBeingReceivedShareOneAllowance) {
  static_assert(4 * sim::kMaxFileBytes <= sim::kMaxUploadBytes && 5 * sim::kMaxFileBytes > sim::kMaxUploadBytes);
  const std::string header = "MMEM:DATA 'f',#8" + std::to_string(sim::kMaxFileBytes);
  std::deque<sim::LineAssembler> uploads;  // they cannot move: a deque builds them in place
  for (int i = 0; i < 5; ++i) uploads.emplace_back(64);
  std::vector<Fed> fed(5);
  for (size_t i = 0; i < 5; ++i) feed(uploads[i], fed[i], header + "abc");
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(fed[i].overlong, 0);
  EXPECT_EQ(fed[4].overlong, 1);  // five together would pass the allowance
  uploads[0].clear();             // the first is gone (a device clear, a closed connection)
  fed[4] = {};
  feed(uploads[4], fed[4], "\n" + header + "abc");
  EXPECT_EQ(fed[4].overlong, 0);

  sim::LineAssembler tooLarge(64);
  Fed f;
  feed(tooLarge, f, "MMEM:DATA 'f',#8" + std::to_string(sim::kMaxFileBytes + 1) + "abc");
  EXPECT_EQ(f.overlong, 1);  // larger than a file may be
}

TEST(MarkerSearch, ReadsAndSearchesAsTheTraceShows) {
  const std::vector<double> x = {1, 2, 3, 4, 5, 6};
  const std::vector<double> y = {-10, -4, 0, -1, -6, -2};
  EXPECT_EQ(sim::interpolateAt(x, y, 2.5), -2);
  EXPECT_EQ(sim::interpolateAt(x, y, 6), -2);
  EXPECT_FALSE(sim::interpolateAt(x, y, 0.9));
  EXPECT_FALSE(sim::interpolateAt(x, y, 6.1));
  EXPECT_EQ(sim::maximumAt(x, y), 3);
  EXPECT_EQ(sim::minimumAt(x, y), 1);
  EXPECT_EQ(sim::maximumAt({1, 2, 3}, {1, 3, 3}), 2);  // the first of equal extremes

  struct Case {
    double target;
    sim::Search direction;
    double from;
    std::optional<double> at;
  };
  const Case cases[] = {
      {-5, sim::Search::FromStart, 0, 1 + 5.0 / 6},  // between -10 and -4, where the line is -5
      {-4, sim::Search::FromStart, 0, 2},            // a point equal to the target
      {-10, sim::Search::FromStart, 0, 1},           // the first point itself
      {-5, sim::Search::Right, 2, 4.8},              // from x = 2: 0 -> -1 -> -6
      {-5, sim::Search::Right, 2.5, 4.8},            // from between points
      {-5, sim::Search::Right, 4.8, 5.25},           // from a crossing: the next one, -6 -> -2
      {-5, sim::Search::Left, 5, 4.8},               // from x = 5 (-6) leftwards
      {-5, sim::Search::Left, 4.8, 1 + 5.0 / 6},     // from a crossing: the next one to the left
      {-5, sim::Search::Left, 4.5, 1 + 5.0 / 6},     // the crossing at 4.8 is to the right
      {0, sim::Search::Right, 3, std::nullopt},      // a marker on the point equal to it
      {5, sim::Search::FromStart, 0, std::nullopt},
      {-3, sim::Search::Right, 6, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.target << " from " << c.from);
    const std::optional<double> at = sim::targetCrossing(x, y, c.target, c.direction, c.from);
    ASSERT_EQ(at.has_value(), c.at.has_value());
    if (at) {
      EXPECT_NEAR(*at, *c.at, 1e-12);
    }
  }
}

TEST(MarkerSearch, PointsThatAreNotFiniteAreLeftOut) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> x = {1, 2, 3, 4, 5, 6};
  const std::vector<double> y = {-10, nan, inf, -2, -inf, -6};
  EXPECT_EQ(sim::maximumAt(x, y), 4);
  EXPECT_EQ(sim::minimumAt(x, y), 1);
  EXPECT_FALSE(sim::maximumAt({1, 2}, {nan, inf}));
  // -10 at 1 to -2 at 4: the line the finite points draw, across the two that are not.
  EXPECT_NEAR(*sim::targetCrossing(x, y, -4, sim::Search::FromStart, 0), 1 + 3 * 6.0 / 8, 1e-12);
  EXPECT_NEAR(*sim::targetCrossing(x, y, -4, sim::Search::Right, 4), 4 + 2 * 2.0 / 4, 1e-12);
  const auto band = sim::findPassBand({100, 200, 300, 400, 500}, {-20, nan, -1, inf, -21}, 3);
  ASSERT_TRUE(band) << band.failure().detail;
  EXPECT_DOUBLE_EQ(band->lower, 100 + 200 * (16.0 / 19.0));
  EXPECT_DOUBLE_EQ(band->upper, 300 + 200 * (3.0 / 20.0));
  EXPECT_FALSE(sim::findPassBand({100, 200, 300}, {nan, -3, inf}, 3));
}

TEST(MarkerSearch, ThePassBandIsBoundedWhereTheTraceFallsByTheDropOnEitherSide) {
  const std::vector<double> x = {100, 200, 300, 400, 500};
  const auto band = sim::findPassBand(x, {-20, -2, -1, -2, -21}, 3);
  ASSERT_TRUE(band) << band.failure().detail;
  EXPECT_DOUBLE_EQ(band->lower, 100 + 100 * (16.0 / 18.0));  // -4 dB between -20 and -2
  EXPECT_DOUBLE_EQ(band->upper, 400 + 100 * (2.0 / 19.0));
  EXPECT_DOUBLE_EQ(band->bandwidth, band->upper - band->lower);
  EXPECT_DOUBLE_EQ(band->centre, (band->upper + band->lower) / 2);
  EXPECT_DOUBLE_EQ(band->q, band->centre / band->bandwidth);
  ASSERT_LT(band->centre, 300);
  EXPECT_NEAR(band->lossDb, -1 - (300 - band->centre) / 100, 1e-12);  // between -2 at 200 and -1 at 300
  const auto none = sim::findPassBand(x, {-1, -2, -3, -4, -5}, 3);
  EXPECT_FALSE(none);
  EXPECT_NE(none.failure().detail.find("on the left"), std::string::npos);
}

}  // namespace
