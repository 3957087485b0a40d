// What lasts beyond a session: state files, Touchstone export, and the file store with its bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "analyser/state_file.h"
#include "calibration/calibration_file.h"
#include "devices/touchstone.h"
#include "devices/touchstone_writer.h"
#include "storage/file_store.h"

namespace {

// A state with every kind of record, names that need escaping, and values that need all their
// digits.
sim::AnalyserState richState() {
  // The preset already holds channel 1, so the rich channel is number 3, which leaves a gap in the
  // numbering that the file has to keep.
  sim::AnalyserState s = sim::AnalyserState::preset();
  sim::ChannelSettings ch = sim::ChannelSettings::fresh(3);
  // A space, quotes and a percent sign must all be escaped. The name is written as
  // Tx%20%22a%22%20100%25, and NamesWithControlCharactersAreRefused searches for exactly that
  // text.
  ch.name = "Tx \"a\" 100%";
  // A third of 1e9 has no short decimal form, so a writer that rounded to fewer digits would fail
  // the exact comparison. The refusal tests search the written text for the stop frequency, power,
  // point count and trigger word set below, so a changed value here must be changed there too.
  ch.startHz = 1e9 / 3;
  ch.stopHz = 2.718281828459045e9;
  ch.points = 1001;
  ch.powerDbm = -12.345678901234567;
  ch.continuous = false;
  ch.logSweep = true;
  ch.trigger = sim::TriggerSource::Bus;
  ch.sweepTimeAuto = false;
  ch.sweepTimeS = 0.1;
  ch.averaging = true;
  ch.averageCount = 7;
  ch.sweepCount = 3;
  ch.traces = {{"S21, it's", sim::kS21, sim::DisplayFormat::Smith, {}},
               {"x", sim::kS22, sim::DisplayFormat::GroupDelay, {}}};
  // Marker index 9 is set while the lower ones keep their defaults, so a reader that packed
  // markers together would be caught. -3.0000000000000004 is the double next to -3: printed with
  // 16 digits it would come back as -3.
  ch.traces[0].markers[9] = {true, 1.5e9 + 0.1, true, -3.0000000000000004, 6, true};
  ch.selected = "x";
  ch.correction = false;
  sim::Calibration cal;  // made for the channel's stimulus, with terms that need all their digits
  cal.method = sim::CalMethod::OnePort;
  cal.port = 2;
  // The stimulus is copied from the channel, so start, stop, points and sweep type must already be
  // set. The reader counts calibration points against this stimulus.
  cal.stimulus = {ch.startHz, ch.stopHz, ch.points, ch.logSweep};
  // One set of terms per point, 1001 in all. The varied terms mix values without a short decimal
  // form, such as 1 / 3.0 at i = 1, with the very small -1e-300.
  for (int i = 0; i < ch.points; ++i) {
    sim::ErrorTerms e = sim::ErrorTerms::ideal();
    e.directivity[1] = {i / 3.0, -1e-300};
    e.isolation[0] = {-0.1, 1.0 / (i + 7)};
    cal.terms.push_back(e);
  }
  ch.calibration = sim::CalibrationRef(std::move(cal));
  // The channel is copied into the state here, so anything set on ch after this line would be
  // lost.
  s.channels.push_back(ch);
  s.global.format = sim::DataFormat::Real32;
  s.global.swapped = false;
  s.global.activeChannel = 3;
  s.global.initScopeAll = false;
  // Window 16 shows traces of two channels: "S21, it's" belongs to channel 3, "Trc1" to the
  // preset's channel 1. A window trace is accepted only if some channel has a trace of that name.
  s.global.windows.push_back({16, true, {{32, "S21, it's"}, {2, "Trc1"}}});
  return s;
}

TEST(StateFile, EverySettingReadsBackExactly) {
  const sim::AnalyserState state = richState();
  // Writes and reads entirely in memory; no file on disk is involved.
  const sim::Result<sim::AnalyserState> back = sim::readStateFile(sim::writeStateFile(state));
  ASSERT_TRUE(back) << back.failure().detail;
  EXPECT_TRUE(*back == state);
}

// The first line of a state file of this version.
std::string magic(int version, const char* lineEnd = "\n") {
  // The line end is a parameter so that the CR LF case can build an otherwise correct first line.
  return "VNASIM-STATE " + std::to_string(version) + lineEnd;
}

// The first "calpoint ..." line of a state file.
std::string firstCalpoint(const std::string& text) {
  // The search includes the preceding newline so that it matches only at a line start, and the + 1
  // steps over it. The text must contain a calpoint line: without one, npos + 1 wraps to 0 and the
  // first line of the file comes back instead. The returned line has no line end.
  const size_t at = text.find("\ncalpoint") + 1;
  return text.substr(at, text.find('\n', at) - at);
}

// A "calpoint ..." line with its values from the n-th on (0: the first) replaced by these.
std::string withValues(const std::string& calpoint, size_t n, const std::vector<std::string>& values) {
  // Splitting on white space is enough here because a calpoint line holds numbers only, with no
  // quoted names.
  std::istringstream in(calpoint);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  // words[0] is the record name, so value n sits at words[1 + n]. With n = 10 and two values,
  // words[11] and words[12] are overwritten. The line must have at least 1 + n + values.size()
  // words, since the copy checks no bounds.
  std::copy(values.begin(), values.end(), words.begin() + static_cast<std::ptrdiff_t>(1 + n));
  std::string line = words[0];
  for (size_t i = 1; i < words.size(); ++i) line += " " + words[i];
  return line;
}

TEST(StateFile, AVersionOneFileReadsWithTheFactoryCalibration) {
  std::string text = sim::writeStateFile(sim::AnalyserState::preset());
  // Only the first line is swapped, found by the length of the current one; the rest of the text
  // is still as the current writer made it.
  text.replace(0, magic(sim::kStateFileVersion).size(), magic(1));
  // 13 is the length of "correction 1\n". The preset has a single channel, so this removes the
  // only such record, and the reader must then fall back to correction being on.
  text.erase(text.find("correction 1\n"), 13);
  const sim::Result<sim::AnalyserState> back = sim::readStateFile(text);
  ASSERT_TRUE(back) << back.failure().detail;
  EXPECT_TRUE(*back == sim::AnalyserState::preset());
}

// What kNumberedFile holds: every value of every enum a state file keeps.
sim::AnalyserState everyEnumValue() {
  sim::AnalyserState s = sim::AnalyserState::preset();
  s.global.format = sim::DataFormat::Real32;
  // Channel 1 takes External and channels 2 to 4 take the three triggers of the array below, so
  // the four channels together cover all four sources.
  s.channels[0].trigger = sim::TriggerSource::External;
  const sim::TriggerSource triggers[] = {sim::TriggerSource::Immediate, sim::TriggerSource::Bus,
                                         sim::TriggerSource::Manual};
  const sim::CalMethod methods[] = {sim::CalMethod::Refl, sim::CalMethod::OnePort, sim::CalMethod::TwoPort};
  for (int n = 2; n <= 4; ++n) {
    sim::ChannelSettings ch = sim::ChannelSettings::fresh(n);
    // Two points keep each calibration to two calpoint lines in kNumberedFile. This has to come
    // before the stimulus is copied from the channel and must agree with the two terms assigned
    // below.
    ch.points = 2;
    ch.trigger = triggers[n - 2];
    sim::Calibration cal;
    cal.method = methods[n - 2];
    // Channel 3 alone is calibrated on port 2, which is the "calibration 1 2" record in
    // kNumberedFile.
    cal.port = n == 3 ? 2 : 1;
    cal.stimulus = {ch.startHz, ch.stopHz, ch.points, ch.logSweep};
    cal.terms.assign(2, sim::ErrorTerms::ideal());
    ch.calibration = sim::CalibrationRef(cal);
    s.channels.push_back(ch);
  }
  // The order matters: each format stands at the index that stood for it in numbered files, so
  // formats[i] pairs with the number i that ends the line of trace T<i>.
  const sim::DisplayFormat formats[] = {sim::DisplayFormat::LogMagnitude, sim::DisplayFormat::LinearMagnitude,
                                        sim::DisplayFormat::Phase,        sim::DisplayFormat::UnwrappedPhase,
                                        sim::DisplayFormat::Real,         sim::DisplayFormat::Imaginary,
                                        sim::DisplayFormat::Swr,          sim::DisplayFormat::Smith,
                                        sim::DisplayFormat::Polar,        sim::DisplayFormat::GroupDelay};
  // Even traces go to channel 2 and odd ones to channel 3, while the S-parameter cycles through
  // its four values. For i = 6 that is channel 2, parameter 2 and format 6 (Swr), which is the
  // line trace "T6" 2 6.
  for (int i = 0; i < 10; ++i)
    s.channels[static_cast<size_t>(1 + i % 2)].traces.push_back(
        {"T" + std::to_string(i), static_cast<sim::SParameter>(i % 4), formats[i], {}});
  // Pushing traces straight into the vector selects none, so the selection is set by hand.
  // Channels 3 and 4 stay without one, seen as "" at the end of their channel lines.
  s.channels[1].selected = "T0";
  return s;
}

// everyEnumValue() as vnasim wrote it while state files held enums as numbers.
constexpr const char* kNumberedFile = R"(VNASIM-STATE 2
global 1 1 1 1 1 1 1
channel 1 "Ch1" 1e+05 2e+10 201 10000 0 1 0 3 1 0 0 16 1 "Trc1"
correction 1
trace "Trc1" 0 0
channel 2 "Ch2" 1e+05 2e+10 2 10000 0 1 0 0 1 0 0 16 1 "T0"
correction 1
calibration 0 1 1e+05 2e+10 2 0
calpoint 0 0 0 0 0 0 0 0 1 0 1 0 0 0 0 0 1 0 1 0 0 0 0 0
calpoint 0 0 0 0 0 0 0 0 1 0 1 0 0 0 0 0 1 0 1 0 0 0 0 0
trace "T0" 0 0
trace "T2" 2 2
trace "T4" 0 4
trace "T6" 2 6
trace "T8" 0 8
channel 3 "Ch3" 1e+05 2e+10 2 10000 0 1 0 1 1 0 0 16 1 ""
correction 1
calibration 1 2 1e+05 2e+10 2 0
calpoint 0 0 0 0 0 0 0 0 1 0 1 0 0 0 0 0 1 0 1 0 0 0 0 0
calpoint 0 0 0 0 0 0 0 0 1 0 1 0 0 0 0 0 1 0 1 0 0 0 0 0
trace "T1" 1 1
trace "T3" 3 3
trace "T5" 1 5
trace "T7" 3 7
trace "T9" 1 9
channel 4 "Ch4" 1e+05 2e+10 2 10000 0 1 0 2 1 0 0 16 1 ""
correction 1
calibration 2 1 1e+05 2e+10 2 0
calpoint 0 0 0 0 0 0 0 0 1 0 1 0 0 0 0 0 1 0 1 0 0 0 0 0
calpoint 0 0 0 0 0 0 0 0 1 0 1 0 0 0 0 0 1 0 1 0 0 0 0 0
window 1 1
wtrace 1 "Trc1"
end
)";

TEST(StateFile, AFileOfNumberedEnumsReadsAsItWasWritten) {
  // The text is fixed rather than generated, because the current writer produces words and could
  // no longer make a numbered file.
  const sim::Result<sim::AnalyserState> back = sim::readStateFile(kNumberedFile);
  ASSERT_TRUE(back) << back.failure().detail;
  EXPECT_TRUE(*back == everyEnumValue());
}

TEST(StateFile, EnumsAreWrittenAsWords) {
  // The reading test alone would not show which form the writer uses, since the reader takes both
  // numbers and words. The searches here pin the words themselves.
  const std::string text = sim::writeStateFile(everyEnumValue());
  // The leading newline ties a record to the start of its line. The trigger words stand in the
  // middle of a channel line, so they are searched for with the neighbouring fields, as in " 0 1 0
  // EXT 1 ".
  for (const char* record :
       {"\nglobal REAL32 ", " 0 1 0 EXT 1 ", " 0 1 0 IMM 1 ", " 0 1 0 BUS 1 ", " 0 1 0 MAN 1 ", "\ncalibration REFL 1 ",
        "\ncalibration FOP 2 ", "\ncalibration TOSM 1 ", "\ntrace \"T0\" S11 MLOG\n", "\ntrace \"T1\" S21 MLIN\n",
        "\ntrace \"T2\" S12 PHAS\n", "\ntrace \"T3\" S22 UPH\n", "\ntrace \"T4\" S11 REAL\n",
        "\ntrace \"T5\" S21 IMAG\n", "\ntrace \"T6\" S12 SWR\n", "\ntrace \"T7\" S22 SMIT\n",
        "\ntrace \"T8\" S11 POL\n", "\ntrace \"T9\" S21 GDEL\n"})
    EXPECT_NE(text.find(record), std::string::npos) << record;
  const sim::Result<sim::AnalyserState> back = sim::readStateFile(text);
  ASSERT_TRUE(back) << back.failure().detail;
  EXPECT_TRUE(*back == everyEnumValue());
}

TEST(StateFile, WhatIsNotAWholeValidStateFileIsRefusedAndChangesNothing) {
  // Each bad text is this valid one with a single defect, so the expected error can come only from
  // that defect.
  const std::string good = sim::writeStateFile(richState());
  // Replaces the first occurrence only. If the searched text is absent, find gives npos and
  // replace throws std::out_of_range, so a change of the written format fails the test instead of
  // feeding it an unmodified file.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  // The expected error is a part of the message, with the line number where the case fixes it. Two
  // cases worked through: values 10 and 11 of a calpoint line are the real and imaginary part of
  // port 2's reflection tracking, so zeros there give the REFLTRACK message. The number 10 is
  // refused as a display format because the old numbers end at 9, as T9 shows.
  const Case cases[] = {
      {"empty", "", "line 0: an empty file"},
      {"foreign", "<?xml version=\"1.0\"?>\n", "line 1: not a vnasim state file"},
      {"newer", replaced(magic(sim::kStateFileVersion), magic(sim::kStateFileVersion + 1)),
       "line 1: a state file of version " + std::to_string(sim::kStateFileVersion + 1) +
           ", newer than this vnasim reads"},
      {"cut short", good.substr(0, good.rfind("end")), "the file is cut short"},
      {"cut inside a line", good.substr(0, good.size() - 2), "the last line has no line end"},
      {"no points", replaced(" 1001 ", " 0 "), "out of range: 0"},
      {"stop below start", replaced("2718281828.459045", "100000"), "out of range: 100000"},
      {"not finite", replaced("-12.345678901234567", "nan"), "not a number: nan"},
      {"CR LF", replaced(magic(sim::kStateFileVersion), magic(sim::kStateFileVersion, "\r\n")),
       "line 1: not a whole number"},
      {"a calibration point missing", replaced("\n" + firstCalpoint(good), ""), "calibration points missing"},
      {"a calibration point too many", replaced(firstCalpoint(good), firstCalpoint(good) + "\n" + firstCalpoint(good)),
       "more calibration points than the stimulus"},
      {"a calibration term not finite", replaced("\ncalpoint 0 ", "\ncalpoint inf "), "not a number: inf"},
      {"a calibration term the guards refuse",
       replaced(firstCalpoint(good), withValues(firstCalpoint(good), 10, {"0", "0"})),
       "channel 3: a calibration with a tracking term of 0 (REFLTRACK of port 2, point 1)"},
      {"a calibration of no channel",
       replaced(magic(sim::kStateFileVersion), magic(sim::kStateFileVersion) + "calibration TOSM 1 1e9 2e9 2 0\n"),
       "line 2: unexpected record calibration"},
      {"a field too many", replaced("\nend", " 1\nend"), "more values than the record has"},
      {"a trace twice", replaced("\"x\" S22 GDEL", "\"Trc1\" S22 GDEL"), "trace Trc1 twice"},
      {"a word of no value", replaced("\"x\" S22 GDEL", "\"x\" S22 DB"), "unknown word: DB"},
      {"a word in the wrong place", replaced(" BUS ", " GDEL "), "unknown word: GDEL"},
      {"a number beyond the old values", replaced("\"x\" S22 GDEL", "\"x\" S22 10"), "out of range: 10"},
      {"a window trace of no trace", replaced("wtrace 2 \"Trc1\"", "wtrace 2 \"nope\""),
       "window trace of unknown trace nope"},
      {"a bad escape", replaced("%22a%22", "%2"), "a bad escape"},
      {"an unknown record", replaced("\nend", "\nrm -rf /\nend"), "unexpected record rm"},
      {"a line after the end", good + "end\n", "a line after the end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The result holds either a whole state or a failure, so a text that goes wrong on its last
    // line still yields no partly filled state.
    const sim::Result<sim::AnalyserState> read = sim::readStateFile(c.text);
    ASSERT_FALSE(read);
    EXPECT_NE(read.failure().detail.find(c.error), std::string::npos) << read.failure().detail;
  }
}

// A name no command would take is no more taken from a file: the escapes that keep spaces out of
// a record do not let a control character in.
TEST(StateFile, NamesWithControlCharactersAreRefused) {
  const std::string good = sim::writeStateFile(richState());
  // One name for each place a name is read: a trace, a channel and a window trace. The characters
  // are CR, ESC and DEL in escaped form, so the record still splits into its fields correctly and
  // the refusal can only come after decoding.
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"\"x\" S22", "\"x%0D\" S22"},
                                 {"\"Tx%20%22a%22%20100%25\"", "\"Tx%1B%5B2J\""},
                                 {"wtrace 1 \"Trc1\"", "wtrace 1 \"Trc%7F\""}}) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    const sim::Result<sim::AnalyserState> read = sim::readStateFile(text);
    ASSERT_FALSE(read) << to;
    EXPECT_NE(read.failure().detail.find("a control character in a "), std::string::npos) << read.failure().detail;
  }
}

TEST(StateFile, AFilePastTheBoundIsNeverBuilt) {
  const sim::AnalyserState rich = richState();
  const std::string whole = sim::writeStateFile(rich);
  // The bound is inclusive: a text of exactly that many bytes is written whole, and one byte less
  // gives no text at all rather than a truncated one.
  EXPECT_EQ(sim::writeStateFile(rich, whole.size()), whole);
  EXPECT_FALSE(sim::writeStateFile(rich, whole.size() - 1));
  // Calibrations that cannot fit are refused before any of them is formatted: 16 channels of
  // 100,001 points, whose terms alone would be over 500 MB as text.
  sim::AnalyserState big = sim::AnalyserState::preset();
  sim::Calibration cal;
  cal.stimulus = {1e9, 2e9, 100'001, false};
  cal.terms.assign(100'001, sim::ErrorTerms::ideal());
  const sim::CalibrationRef shared(std::move(cal));
  // The preset supplies channel 1, so adding 2 to 16 makes sixteen channels. The one calibration
  // built above is given to each channel added here.
  for (int n = 2; n <= 16; ++n) {
    big.channels.push_back(sim::ChannelSettings::fresh(n));
    big.channels.back().calibration = shared;
  }
  EXPECT_FALSE(sim::writeStateFile(big, sim::kMaxFileBytes));
}

// Every double of a calibration's terms, bit for bit (-0.0 and 0.0 differ, as do NaNs).
std::vector<std::uint64_t> termBits(sim::Calibration cal) {
  // The calibration is taken by value because forEachTerm hands out modifiable references, which a
  // const argument could not supply.
  std::vector<std::uint64_t> bits;
  for (sim::ErrorTerms& e : cal.terms)
    sim::forEachTerm(e, [&](int, sim::Complex& v) {
      // Each complex term adds two entries, real part first, so two lists match only if the terms
      // also come in the same order.
      bits.push_back(std::bit_cast<std::uint64_t>(v.real()));
      bits.push_back(std::bit_cast<std::uint64_t>(v.imag()));
    });
  return bits;
}

// Every term of every method reads back bit for bit, and the numbers are little-endian whatever
// the machine: the bytes of the header are fixed.
TEST(CalibrationFile, ReadsBackBitForBitInAFixedByteOrder) {
  for (sim::CalMethod method : {sim::CalMethod::Refl, sim::CalMethod::OnePort, sim::CalMethod::TwoPort}) {
    sim::Calibration cal;
    cal.method = method;
    // Port 2 for the two one-port methods and port 1 for TwoPort, so the port byte of the header
    // is checked with both values.
    cal.port = method == sim::CalMethod::TwoPort ? 1 : 2;
    cal.stimulus = {1e9 / 3, 2.5e9, 2, true};
    for (int i = 0; i < 2; ++i) {
      sim::ErrorTerms e = sim::ErrorTerms::ideal();
      sim::forEachTerm(e, [&](int k, sim::Complex& v) {
        // Odd terms get a negative zero as real part, even ones a subnormal: 4.9e-324 is the
        // smallest positive double, and the second point has twice that. The imaginary parts are
        // huge, which also keeps the tracking terms above the reader's floor. For k = 3 and i = 1
        // the term is {-0.0, 2e299}.
        v = {k % 2 ? -0.0 : 4.9e-324 * (i + 1), 1e300 / (k + i + 1)};
      });
      cal.terms.push_back(e);
    }
    const std::string bytes = sim::writeCalibrationFile(cal);
    // The size depends on the number of points alone: the same value is expected for all three
    // methods.
    ASSERT_EQ(bytes.size(), sim::calibrationFileBytes(2));
    const sim::Result<sim::Calibration> back = sim::readCalibrationFile(bytes);
    ASSERT_TRUE(back) << back.failure().detail;
    // The bit comparison is needed beside the == below: == treats -0.0 and 0.0 as equal, but it
    // also covers the method, port and stimulus, which termBits leaves out.
    EXPECT_EQ(termBits(*back), termBits(cal));
    EXPECT_TRUE(*back == cal);
    const char method_byte = static_cast<char>(method == sim::CalMethod::Refl      ? 0
                                               : method == sim::CalMethod::OnePort ? 1
                                                                                   : 2);
    // The header is 36 bytes: 12 + 1 + 1 + 10 + 12 in the pieces joined here. Every literal is
    // given its length because it contains zero bytes, at which a plain C string would end.
    EXPECT_EQ(bytes.substr(0, 36), std::string("VNASIMCF\x01\0\0\0", 12) + method_byte + static_cast<char>(cal.port) +
                                       std::string("\x01\0\x55\x55\x55\x55\x43\xDE\xB3\x41", 10) +
                                       std::string("\0\0\0\x20\x5F\xA0\xE2\x41\x02\0\0\0", 12));
  }
}

// CORR:CDAT refuses terms that make the correction meaningless; a file is no way around that.
TEST(CalibrationFile, TermsTheGuardsRefuseAreRefused) {
  sim::Calibration cal;
  cal.method = sim::CalMethod::TwoPort;
  cal.port = 1;
  cal.stimulus = {1e9, 2e9, 2, false};
  cal.terms.assign(2, sim::ErrorTerms::ideal());
  // Indices count from 0 and the message from 1, so terms[1] and [1] are reported as point 2 and
  // port 2. The value is not zero, which shows that the guard is a floor on the magnitude (1e-06)
  // and not a test for 0.
  cal.terms[1].transmissionTracking[1] = {1e-300, 0};
  // The writer takes these terms without complaint; it is the reader that refuses them.
  const sim::Result<sim::Calibration> back = sim::readCalibrationFile(sim::writeCalibrationFile(cal));
  ASSERT_FALSE(back);
  EXPECT_EQ(back.failure().code, sim::kMassStorageError);
  EXPECT_NE(back.failure().detail.find("holds a tracking term of magnitude 1e-300, under the floor of 1e-06 "
                                       "(TRANSTRACK of port 2, point 2)"),
            std::string::npos)
      << back.failure().detail;
}

TEST(TouchstoneExport, FilesReadBackIntoTheSameNumbers) {
  std::vector<sim::TouchstonePoint> points;
  for (int i = 0; i < 5; ++i) {
    // Frequencies rise in steps of about 999.17 MHz, from 100 MHz to about 4.097 GHz, and most of
    // them need many digits.
    const double f = 1e8 + i * 2.9975e9 / 3;
    // The values are chosen to break a writer that rounds: a third, a square root, a tiny 1e-17
    // beside a normal number, and the double just below 1.
    const sim::SMatrix s = {
        {{0.1 * i, -1.0 / 3}, {std::sqrt(0.5), 1e-17}, {-0.0, 0.25}, {0.9999999999999999, -i / 7.0}}};
    points.push_back({f, s});
  }
  for (int ports : {1, 2}) {
    SCOPED_TRACE(ports);
    // The S-parameter argument picks what a one-port file contains; S22 is used so that a writer
    // that took S11 regardless would be noticed.
    const std::string text = sim::writeTouchstone(points, ports, sim::kS22, "vnasim channel 1");
    const sim::Result<std::vector<sim::TouchstonePoint>> parsed = sim::parseTouchstone(text, ports);
    ASSERT_TRUE(parsed) << parsed.failure().detail;
    const std::vector<sim::TouchstonePoint>& back = *parsed;
    ASSERT_EQ(back.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(back[i].frequencyHz, points[i].frequencyHz);
      // A one-port file has only one parameter column, which the parser stores as S11, whatever
      // was exported. The exported S22 is therefore looked for there.
      if (ports == 2) EXPECT_EQ(back[i].s, points[i].s);
      else EXPECT_EQ(back[i].s[sim::kS11], points[i].s[sim::kS22]);
    }
  }
}

TEST(FileStore, NamesThatAreNotPlainFileNamesAreRefused) {
  // 255 is the last length accepted; the same name with one more character heads the refused list.
  const std::string longest(255, 'a');
  // "CONSOLE" is accepted because a device name counts only as the whole part before the first
  // dot: "CON" and "nul.txt" are refused below.
  for (const char* ok : {"a", "trace 1.s2p", "cal-2026_12.sta", "a.b.c", "Ünïcode.txt", "comma,name", "CONSOLE"})
    EXPECT_TRUE(sim::checkFileName(ok)) << ok;
  EXPECT_TRUE(sim::checkFileName(longest));
  // The name with an embedded zero is given its length, 5; otherwise it would be cut to "nul" and
  // be refused as a device instead. Names starting with a dot are refused as well, which keeps
  // clients off the store's own temporary files such as .vnasim-1-1.
  for (const std::string& bad :
       {std::string(""),        longest + "a",       std::string("../a"),      std::string("a/b"),
        std::string("a\\b"),    std::string("C:a"),  std::string("a:stream"),  std::string(".."),
        std::string("a..b"),    std::string("x\ny"), std::string("nul\0x", 5), std::string("a\x7f"),
        std::string(".hidden"), std::string("CON"),  std::string("nul.txt"),   std::string("com1"),
        std::string("LPT9.x"),  std::string("a."),   std::string("a "),        std::string("a*"),
        std::string("a?"),      std::string("<a>"),  std::string("a|b"),       std::string("\"a\"")})
    EXPECT_FALSE(sim::checkFileName(bad)) << bad;
}

TEST(FileStore, NamesAreUtf8TextAndNoWindowsDeviceOnEveryPlatform) {
  // Near misses of device names: two digits after COM, a letter after LPT, and CONIN without its
  // dollar sign.
  for (const char* ok : {"COM10", "CONIN", "LPTX.txt", "COM\xe2\x81\xb4",  // superscript four names no device
                         "\xe6\x97\xa5\xe6\x9c\xac.txt", "smile\xf0\x9f\x98\x80", "\xc2\xa0nbsp"})
    EXPECT_TRUE(sim::checkFileName(ok)) << ok;
  struct Case {
    const char* name;
    const char* why;
  };
  // The overlong slash is split into two literals because a hex escape runs on through every hex
  // digit, and the b after \xaf would become part of it. The device cases show that letter case,
  // anything after the first dot and a space before that dot make no difference, and that
  // superscript one and three count as digits.
  const Case bad[] = {
      {"\xff.txt", "not UTF-8"},
      {"a\xc0\xaf"
       "b",
       "not UTF-8"},                      // an overlong '/'
      {"\xed\xa0\x80.txt", "not UTF-8"},  // a surrogate
      {"\xf4\x90\x80\x80", "not UTF-8"},  // past U+10FFFF
      {"cut\xe2\x82", "not UTF-8"},
      {"next\xc2\x85line", "not UTF-8"},  // C1's NEL
      {"CONIN$", "device"},
      {"conout$.log", "device"},
      {"COM0", "device"},
      {"lpt0.txt", "device"},
      {"COM\xc2\xb9", "device"},
      {"Lpt\xc2\xb3.tar.gz", "device"},
      {"AUX .txt", "device"},
  };
  for (const Case& c : bad) {
    const sim::Result<> r = sim::checkFileName(c.name);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.failure().code, sim::kFileNameError);
    EXPECT_NE(r.failure().detail.find(c.why), std::string::npos) << c.name << ": " << r.failure().detail;
  }
}

TEST(FileStore, BoundsAreKeptAndAFullStoreRefusesAWholeWrite) {
  sim::FileStore store;
  // One-byte files use up the file count long before the byte limit, so the next refusal is due to
  // the count.
  for (size_t i = 0; i < sim::kMaxStoreFiles; ++i) ASSERT_TRUE(store.write("f" + std::to_string(i), "x").ok());
  EXPECT_EQ(store.write("one more", "x").failure().code, sim::kDirectoryFull);
  EXPECT_TRUE(store.write("f0", "replaced").ok());  // replacing adds no file
  EXPECT_TRUE(store.remove("f1").ok());
  EXPECT_TRUE(store.write("f1", "x").ok());  // room for one again
  // Leaves f0, f1 and f2, which frees nearly all file slots. The refusals that follow can then
  // come only from the byte limits.
  for (size_t i = 3; i < sim::kMaxStoreFiles; ++i) ASSERT_TRUE(store.remove("f" + std::to_string(i)).ok());
  EXPECT_EQ(store.write("huge", std::string(sim::kMaxFileBytes + 1, 'h')).failure().code, sim::kDirectoryFull);
  // Fills the store to exactly its limit with files as large as a single file may be, the last one
  // cut to the room left. It starts from 10 bytes: 8 in f0 and 1 each in f1 and f2.
  for (int i = 0; store.usedBytes() < sim::kMaxStoreBytes; ++i) {
    const size_t room = sim::kMaxStoreBytes - store.usedBytes();
    ASSERT_TRUE(store.write("big" + std::to_string(i), std::string(std::min(room, sim::kMaxFileBytes), 'b')).ok());
  }
  // Replacing "x" by "xx" needs one more byte net, since the old content's byte is counted as
  // freed.
  EXPECT_EQ(store.write("f2", "xx").failure().code, sim::kDirectoryFull);  // one byte more than there is room for
  const sim::Result<std::string> back = store.read("f2");
  EXPECT_TRUE(back.ok());
  EXPECT_EQ(*back, "x");  // the refused write left the old file
  EXPECT_EQ(store.usedBytes(), sim::kMaxStoreBytes);
}

namespace fs = std::filesystem;

struct TempDir {
  // The object's address together with the clock keeps the directories of tests running at the
  // same time apart.
  fs::path path =
      fs::temp_directory_path() / ("vnasim-store-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + "-" +
                                   std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  TempDir() { fs::create_directories(path); }
  // The destructor also runs when an ASSERT returns from the test early. Tests declare the TempDir
  // before their stores, so the stores are destroyed first and the directory is removed after
  // them.
  ~TempDir() { fs::remove_all(path); }
};

TEST(FileStore, ADirectoryStoreKeepsFilesAndNeverReachesOutsideIt) {
  TempDir root;
  const fs::path dir = root.path / "store";
  // The directory does not exist yet, so opening the store has to create it.
  auto opened = sim::FileStore::inDirectory(dir.string());
  ASSERT_TRUE(opened) << opened.failure().detail;
  std::unique_ptr<sim::FileStore> store = std::move(*opened);
  ASSERT_TRUE(store->write("a.txt", std::string("a\0b\nc", 5)).ok());
  // The first store is destroyed before the second opens the same directory, so what is read back
  // can have come only from disk.
  store.reset();
  store = std::move(*sim::FileStore::inDirectory(dir.string()));  // as after a restart
  const sim::Result<std::string> back = store->read("a.txt");
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, std::string("a\0b\nc", 5));
  fs::create_directory(dir / "sub");
  std::ofstream(dir / ".vnasim-1-1") << "a write that was cut short";
  ASSERT_EQ(store->list().size(), 1u);  // neither directories nor temporary files are files of the store
  EXPECT_EQ(store->read("sub").failure().code, sim::kFileNameNotFound);
  // Reading a directory's name reports no such file, but writing to it is a storage error: a file
  // cannot take the place of the directory.
  EXPECT_EQ(store->write("sub", "x").failure().code, sim::kMassStorageError);
#ifndef _WIN32
  // A link in the store to a file outside: not listed, not read, not written through, and
  // writing that name replaces the link, not its target.
  const fs::path outside = root.path / "secret";
  std::ofstream(outside) << "secret";
  fs::create_symlink(outside, dir / "link");
  // Opening a FIFO for reading normally waits for a writer, and none exists here, so a store that
  // simply opened it would hang the test.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(store->list().size(), 1u);
  EXPECT_EQ(store->read("link").failure().code, sim::kFileNameNotFound);
  EXPECT_EQ(store->read("fifo").failure().code, sim::kFileNameNotFound);  // and does not block
  EXPECT_EQ(store->remove("link").failure().code, sim::kFileNameNotFound);
  // The write succeeds although read and remove did not find the name: a symbolic link counts as
  // no file, so the name is free to be taken.
  EXPECT_TRUE(store->write("link", "mine").ok());
  std::ifstream in(outside);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "secret");
  EXPECT_FALSE(fs::is_symlink(dir / "link"));
#endif
}

// A name differing from a file's only in the case of ASCII letters is that file, in memory and
// in a directory alike; the file keeps the spelling it was made with.
TEST(FileStore, NamesDifferingOnlyInAsciiCaseAreOneFile) {
  TempDir root;
  std::vector<std::unique_ptr<sim::FileStore>> stores;
  // Both kinds of store go through the same checks. The directory store is declared after root and
  // so is gone before its directory is deleted.
  stores.push_back(std::make_unique<sim::FileStore>());
  stores.push_back(std::move(*sim::FileStore::inDirectory((root.path / "store").string())));
  for (auto& store : stores) {
    ASSERT_TRUE(store->write("ok.txt", "first").ok());
    ASSERT_TRUE(store->write("OK.TXT", "second").ok());
    ASSERT_EQ(store->list().size(), 1u);
    // The second write replaced the content but kept the spelling from the first.
    EXPECT_EQ(store->list()[0].name, "ok.txt");
    EXPECT_EQ(*store->read("Ok.Txt"), "second");
    EXPECT_TRUE(store->remove("oK.tXT").ok());
    EXPECT_TRUE(store->list().empty());
  }
}

#ifndef _WIN32
// What a directory on Linux may hold that no other platform can: names differing only in case,
// and a file with a second name (a hard link, here to a file outside the store). The store
// serves none of them, and replaces none.
TEST(FileStore, NamesDifferingOnlyInCaseAndLinkedFilesAreNotServed) {
  TempDir root;
  const fs::path dir = root.path / "store";
  // Created by hand, because the files must be in place before the store opens the directory.
  fs::create_directories(dir);
  for (const char* name : {"a.txt", "A.TXT", "b.txt"}) std::ofstream(dir / name) << name;
  const fs::path outside = root.path / "secret";
  std::ofstream(outside) << "secret";
  fs::create_hard_link(outside, dir / "linked.txt");
  std::unique_ptr<sim::FileStore> store = std::move(*sim::FileStore::inDirectory(dir.string()));
  ASSERT_EQ(store->list().size(), 1u);
  EXPECT_EQ(store->list()[0].name, "b.txt");
  // The clash is reported as one string naming both spellings, upper case first. The linked file
  // is not part of it, since it is refused for another reason.
  EXPECT_EQ(store->caseClashes(), std::vector<std::string>{"A.TXT, a.txt"});
  // "A.txt" matches neither file's spelling and "LINKED.TXT" differs from the file's, so the
  // refusal has to hold for any spelling of these names.
  for (const char* name : {"a.txt", "A.txt", "linked.txt", "LINKED.TXT"}) {
    SCOPED_TRACE(name);
    // An invalid-name error and not "not found", unlike the symbolic link in the directory test:
    // something is there, but the store will not choose between the files or touch a linked one.
    EXPECT_EQ(store->read(name).failure().code, sim::kFileNameError);
    EXPECT_EQ(store->write(name, "mine").failure().code, sim::kFileNameError);
    EXPECT_EQ(store->remove(name).failure().code, sim::kFileNameError);
  }
  EXPECT_NE(store->read("a.txt").failure().detail.find("differ only in case"), std::string::npos);
  EXPECT_NE(store->read("linked.txt").failure().detail.find("more than one link"), std::string::npos);
  // Had a write gone through the hard link, the change would show here, since both names share one
  // content.
  std::ifstream in(outside);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "secret");
}
#endif

}  // namespace
