/*
 * Turns an analyser state into text of one tagged record per line, and back. Writing walks the
 * global settings, then each channel with its correction, calibration, traces and markers, then
 * the windows, and closes with an end record. Reading attaches a record to the channel, trace or
 * window opened last, so the order of the lines carries the structure. Ranges are checked field by
 * field while reading; what spans several records is checked once all are in. Both directions list
 * the fields by hand, so a change to one needs the same change in the other.
 */
#include "analyser/state_file.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "analyser/state_file_tokens.h"
#include "calibration/calibration.h"
#include "channel/trace_formats.h"
#include "scpi/name_text.h"

namespace sim {
namespace {

// The words enums are written as, and the order older files numbered them in.

const char* dataFormatWord(DataFormat f) {
  // Real64 leaves the switch for the return below, so the function ends in a return and a compiler
  // can still warn of an enumerator without a case.
  switch (f) {
    case DataFormat::Ascii: return "ASC";
    case DataFormat::Real32: return "REAL32";
    case DataFormat::Real64: break;
  }
  return "REAL64";
}

// Positions count in these lists: a new value goes at the end, or numbers in older files would
// change their meaning.
constexpr DataFormat kDataFormats[] = {DataFormat::Ascii, DataFormat::Real32, DataFormat::Real64};
constexpr TriggerSource kTriggerSources[] = {TriggerSource::Immediate, TriggerSource::Bus, TriggerSource::Manual,
                                             TriggerSource::External};
constexpr CalMethod kCalMethods[] = {CalMethod::Refl, CalMethod::OnePort, CalMethod::TwoPort};
constexpr SParameter kSParameters[] = {kS11, kS21, kS12, kS22};
constexpr DisplayFormat kDisplayFormats[] = {
    DisplayFormat::LogMagnitude, DisplayFormat::LinearMagnitude, DisplayFormat::Phase, DisplayFormat::UnwrappedPhase,
    DisplayFormat::Real,         DisplayFormat::Imaginary,       DisplayFormat::Swr,   DisplayFormat::Smith,
    DisplayFormat::Polar,        DisplayFormat::GroupDelay};

// Reader and writer share these pairs of naming function and value list, so a word is spelt alike
// in both directions.
constexpr EnumWords<DataFormat> kDataFormatWords{dataFormatWord, kDataFormats};
constexpr EnumWords<TriggerSource> kTriggerSourceWords{triggerSourceName, kTriggerSources};
constexpr EnumWords<CalMethod> kCalMethodWords{calMethodName, kCalMethods};
constexpr EnumWords<SParameter> kSParameterWords{sParameterName, kSParameters};
constexpr EnumWords<DisplayFormat> kDisplayFormatWords{formatShortName, kDisplayFormats};

// ---- reading -------------------------------------------------------------------------------------

constexpr size_t kMaxNameBytes = 64;
constexpr double kLargest = 1e300;  // a finite value of no particular bound

// A name as the commands take it: no control character (an empty one is checked by the caller).
std::string name(StateFields& f, const char* what) {
  std::string n = f.str(kMaxNameBytes);
  // The name is returned even after fail(); parse() asks ok() when the record is through and then
  // gives up the whole state.
  if (hasControlByte(n)) f.fail(std::string("a control character in a ") + what);
  return n;
}

std::string traceName(StateFields& f) {
  std::string n = name(f, "trace name");
  if (n.empty()) f.fail("an empty trace name");
  return n;
}

void readChannel(StateFields& f, ChannelSettings& s) {
  s.number = f.whole(1, kMaxChannels);
  s.name = name(f, "channel name");
  if (s.name.empty()) f.fail("an empty channel name");
  s.startHz = f.num(kFrequencyRange.min, kFrequencyRange.max);
  // The start just read is the lower bound: after a start of 1 GHz, a stop of 1 GHz passes and 0.9
  // GHz does not.
  s.stopHz = f.num(s.startHz, kFrequencyRange.max);
  s.points = f.whole(static_cast<int>(kPointsRange.min), static_cast<int>(kPointsRange.max));
  s.ifBandwidthHz = f.num(kBandwidthRange.min, kBandwidthRange.max);
  s.powerDbm = f.num(kPowerRange.min, kPowerRange.max);
  s.continuous = f.flag();
  s.logSweep = f.flag();
  s.trigger = f.word(kTriggerSourceWords);
  s.sweepTimeAuto = f.flag();
  s.sweepTimeS = f.num(0, kMaxSweepTimeS);
  s.averaging = f.flag();
  s.averageCount = f.whole(static_cast<int>(kAverageCountRange.min), static_cast<int>(kAverageCountRange.max));
  s.sweepCount = f.whole(static_cast<int>(kSweepCountRange.min), static_cast<int>(kSweepCountRange.max));
  // May be empty, for no selection. The channel's traces come in later records, so checkWhole()
  // looks the name up.
  s.selected = name(f, "trace name");
}

void readMarker(StateFields& f, Trace& t) {
  // Numbers start at 1 in the file and at 0 in the array, so marker 1 lands in markers[0]. A
  // repeated number overwrites the earlier record, and a marker without a record keeps its
  // defaults.
  Marker& m = t.markers[static_cast<size_t>(f.whole(1, kMarkersPerTrace) - 1)];
  m.on = f.flag();
  m.placed = f.flag();
  m.xHz = f.num(0, kFrequencyRange.max);
  m.target = f.num(-kLargest, kLargest);
  m.bandwidthDb = f.num(kMarkerBandwidthRange.min, kMarkerBandwidthRange.max);
  m.bandFilter = f.flag();
}

// "calibration <method> <port> <start> <stop> <points> <log>": the terms follow, one "calpoint"
// record per point.
Calibration readCalibrationHeader(StateFields& f) {
  Calibration c;
  c.method = f.word(kCalMethodWords);
  c.port = f.whole(1, 2);
  // The stimulus is read on its own: neither this function nor checkWhole() requires it to equal
  // the channel's sweep.
  c.stimulus.startHz = f.num(kFrequencyRange.min, kFrequencyRange.max);
  c.stimulus.stopHz = f.num(c.stimulus.startHz, kFrequencyRange.max);
  c.stimulus.points = f.whole(static_cast<int>(kPointsRange.min), static_cast<int>(kPointsRange.max));
  c.stimulus.logSweep = f.flag();
  return c;
}

void readCalibrationPoint(StateFields& f, Calibration& c) {
  // Tested before the terms are read, so the vector never outgrows the header's count: with 201
  // points, the 202nd record fails. Too few points show only in checkWhole().
  if (c.terms.size() >= static_cast<size_t>(c.stimulus.points))
    return f.fail("more calibration points than the stimulus");
  ErrorTerms e;
  // Any finite value: CDATa writes take them all, and a state must give back what it was.
  constexpr double kAny = std::numeric_limits<double>::max();
  forEachTerm(e, [&](int, Complex& v) {  // a calibration's 12 terms at one point, each re, im
    // Read in a statement of its own, because C++ leaves the order of evaluating function
    // arguments open; two num() calls inside Complex(...) could swap the parts.
    const double re = f.num(-kAny, kAny);
    v = Complex(re, f.num(-kAny, kAny));
  });
  c.terms.push_back(e);
}

// What no single record can check: names unique and known, a channel per number, bounds on
// counts.
Result<> checkWhole(const AnalyserState& s) {
  auto bad = [](std::string what) { return Failure{kMassStorageError, std::move(what)}; };
  if (s.channels.empty()) return bad("no channel");
  // One set for all channels: Trc1 in channel 1 and again in channel 2 is refused.
  std::set<std::string> traces;
  std::set<int> channels;
  for (const ChannelSettings& ch : s.channels) {
    if (!channels.insert(ch.number).second) return bad("channel " + std::to_string(ch.number) + " twice");
    for (const Trace& t : ch.traces)
      if (!traces.insert(t.name).second) return bad("trace " + t.name + " twice");
    // The selection must be among this channel's own traces; one held by another channel does not
    // count.
    if (!ch.selected.empty() && !ch.findTrace(ch.selected)) return bad("selected trace " + ch.selected + " unknown");
    if (ch.calibration && ch.calibration->terms.size() != static_cast<size_t>(ch.calibration->stimulus.points))
      return bad("channel " + std::to_string(ch.number) + ": calibration points missing");
    // The reader takes any finite term, so whether the terms can be used is decided here. Without
    // a calibration the optional is empty and the test passes.
    if (const std::optional<std::string> why = ch.calibration ? firstUnusableTerm(*ch.calibration.get()) : std::nullopt)
      return bad("channel " + std::to_string(ch.number) + ": a calibration with " + *why);
  }
  // parse() bounds the traces of one channel, this their sum: channels with 200 and 100 traces
  // each pass there, but 300 is over 256.
  if (traces.size() > kMaxTraces) return bad("more than " + std::to_string(kMaxTraces) + " traces");
  // The global record comes before any channel, so its channel number can be checked only now.
  if (!channels.count(s.global.activeChannel)) return bad("the active channel does not exist");
  std::set<int> windows;
  for (const DisplayWindow& w : s.global.windows) {
    if (!windows.insert(w.number).second) return bad("window " + std::to_string(w.number) + " twice");
    // Numbers are unique within one window only, so two windows may both have a window trace 1.
    // The same trace may also appear more than once.
    std::set<int> numbers;
    for (const WindowTrace& t : w.traces) {
      if (!numbers.insert(t.number).second) return bad("window trace " + std::to_string(t.number) + " twice");
      if (!traces.count(t.trace)) return bad("window trace of unknown trace " + t.trace);
    }
  }
  return {};
}

// Reads record after record; the first that is wrong ends the reading, its line named.
Result<AnalyserState> parse(std::string_view text) {
  AnalyserState s;
  bool globalSeen = false, ended = false;
  // These point into vectors of s that may move their elements when they grow, so each is set
  // again right after its vector gets a new element.
  ChannelSettings* channel = nullptr;
  Trace* trace = nullptr;
  std::optional<Calibration> calibration;  // being read, for the channel above it
  // A calibration is begun only under a channel, so channel is not null when there is one to hand
  // over. The reset is needed because a moved-from optional still counts as holding a value.
  auto finishCalibration = [&] {
    if (calibration) channel->calibration = CalibrationRef(std::move(*calibration));
    calibration.reset();
  };
  DisplayWindow* window = nullptr;
  size_t lineNumber = 0;
  auto bad = [&](const std::string& what) {
    return Failure{kMassStorageError, "line " + std::to_string(lineNumber) + ": " + what};
  };
  size_t i = 0;
  while (i < text.size()) {
    ++lineNumber;
    const size_t lf = text.find('\n', i);
    // Each line, the last included, must end in a line feed, so a file cut in the middle of a line
    // is refused.
    if (lf == std::string_view::npos) return bad("the last line has no line end");
    std::string_view line = text.substr(i, lf - i);
    i = lf + 1;
    if (ended) return bad("a line after the end");
    StateFields f(line);
    const std::string_view tag = f.tag();
    if (!f.ok()) return bad(f.failure());
    // Has to run before the branches below. A channel record moves the pointer on, and the
    // finished calibration would go to the wrong channel; a second calibration record is refused
    // only because the first is already in place.
    if (tag != "calpoint") finishCalibration();
    if (lineNumber == 1) {
      if (tag != kStateFileMagic) return bad("not a vnasim state file");
      const int version = f.whole(1, 1000000);
      if (!f.ok()) return bad(f.failure());
      // Older versions go through the same branches as the current one; only newer ones are turned
      // away.
      if (version > kStateFileVersion)
        return bad("a state file of version " + std::to_string(version) + ", newer than this vnasim reads");
    } else if (tag == "global" && !globalSeen) {
      GlobalSettings& g = s.global;
      g.format = f.word(kDataFormatWords);
      g.swapped = f.flag();
      g.rfOn = f.flag();
      g.displayOn = f.flag();
      g.displayUpdate = f.flag();
      g.activeChannel = f.whole(1, kMaxChannels);
      g.initScopeAll = f.flag();
      // A second global record now matches no branch and ends as an unexpected record. Channels,
      // windows and the end record wait for this flag.
      globalSeen = true;
    } else if (tag == "calpoint" && calibration) {
      readCalibrationPoint(f, *calibration);
    } else if (tag == "correction" && channel && !trace) {
      channel->correction = f.flag();
    } else if (tag == "calibration" && channel && !trace && !channel->calibration) {
      calibration = readCalibrationHeader(f);
    } else if (tag == "channel" && globalSeen) {
      if (s.channels.size() >= static_cast<size_t>(kMaxChannels)) return bad("too many channels");
      s.channels.emplace_back();
      channel = &s.channels.back();
      // Clearing the trace keeps a marker from reaching the previous channel's trace, and lets the
      // correction and calibration records in, which must come before a channel's first trace.
      trace = nullptr;
      readChannel(f, *channel);
    } else if (tag == "trace" && channel) {
      if (channel->traces.size() >= kMaxTraces) return bad("too many traces");
      channel->traces.emplace_back();
      trace = &channel->traces.back();
      trace->name = traceName(f);
      trace->parameter = f.word(kSParameterWords);
      trace->format = f.word(kDisplayFormatWords);
    } else if (tag == "marker" && trace) {
      readMarker(f, *trace);
    } else if (tag == "window" && globalSeen) {
      if (s.global.windows.size() >= static_cast<size_t>(kMaxWindows)) return bad("too many windows");
      s.global.windows.emplace_back();
      window = &s.global.windows.back();
      window->number = f.whole(1, kMaxWindows);
      window->on = f.flag();
    } else if (tag == "wtrace" && window) {
      if (window->traces.size() >= static_cast<size_t>(kMaxWindowTraces)) return bad("too many window traces");
      const int number = f.whole(1, kMaxWindowTraces);
      window->traces.push_back({number, traceName(f)});
    } else if (tag == "end" && globalSeen) {
      // Reading goes on after this, so that any further line is found and refused.
      ended = true;
    } else {
      // The tag is cut to 32 characters, since a line of any length could stand here.
      return bad("unexpected record " + std::string(tag.substr(0, 32)));
    }
    f.end();
    // One check covers all fields of the record. Values of a failed record may already be in s,
    // but s is then not returned.
    if (!f.ok()) return bad(f.failure());
  }
  finishCalibration();
  if (lineNumber == 0) return bad("an empty file");
  // Catches a file cut exactly between two lines, which the line end test lets through.
  if (!ended) return bad("the file is cut short");
  // lineNumber still stands at the last line, so these failures name that line and not the record
  // that caused them.
  if (const Result<> whole = checkWhole(s); !whole) return bad(whole.failure().detail);
  return s;
}

}  // namespace

namespace {

void write(StateWriter& w, const AnalyserState& state) {
  // data() passes no length, so the characters of kStateFileMagic must be followed by a zero.
  w.tag(kStateFileMagic.data()).whole(kStateFileVersion);
  const GlobalSettings& g = state.global;
  w.tag("global").word(kDataFormatWords, g.format).flag(g.swapped).flag(g.rfOn).flag(g.displayOn);
  w.flag(g.displayUpdate).whole(g.activeChannel).flag(g.initScopeAll);
  for (const ChannelSettings& s : state.channels) {
    w.tag("channel").whole(s.number).str(s.name).num(s.startHz).num(s.stopHz).whole(s.points).num(s.ifBandwidthHz);
    w.num(s.powerDbm).flag(s.continuous).flag(s.logSweep).word(kTriggerSourceWords, s.trigger);
    w.flag(s.sweepTimeAuto);
    w.num(s.sweepTimeS).flag(s.averaging).whole(s.averageCount).whole(s.sweepCount).str(s.selected);
    // Written ahead of the traces, because the reader takes no correction or calibration once a
    // trace has begun.
    w.tag("correction").flag(s.correction);
    if (const Calibration* c = s.calibration.get()) {
      w.tag("calibration").word(kCalMethodWords, c->method).whole(c->port).num(c->stimulus.startHz);
      w.num(c->stimulus.stopHz).whole(c->stimulus.points).flag(c->stimulus.logSweep);
      for (const ErrorTerms& e : c->terms) {
        w.tag("calpoint");
        forEachTerm(e, [&](int, const Complex& v) { w.num(v.real()).num(v.imag()); });
      }
    }
    for (const Trace& t : s.traces) {
      w.tag("trace").str(t.name).word(kSParameterWords, t.parameter).word(kDisplayFormatWords, t.format);
      for (size_t k = 0; k < t.markers.size(); ++k) {
        const Marker& m = t.markers[k];
        // A marker in its default state is left out; the reader starts each trace with default
        // markers, so the state comes back equal.
        if (m == Marker{}) continue;
        w.tag("marker").whole(static_cast<long long>(k) + 1).flag(m.on).flag(m.placed).num(m.xHz).num(m.target);
        w.num(m.bandwidthDb).flag(m.bandFilter);
      }
    }
  }
  for (const DisplayWindow& win : g.windows) {
    w.tag("window").whole(win.number).flag(win.on);
    for (const WindowTrace& t : win.traces) w.tag("wtrace").whole(t.number).str(t.trace);
  }
  w.tag("end");
}

// What the calibration points alone take at the least: "calpoint" and 24 values of one digit.
std::uint64_t leastBytes(const AnalyserState& state) {
  // 8 for the tag, 24 times a separator and a digit, and 1 for the line end: 57 bytes. 201 points
  // need at least 11457.
  constexpr std::uint64_t kLeastCalpointBytes = 8 + 24 * 2 + 1;
  std::uint64_t points = 0;
  for (const ChannelSettings& s : state.channels)
    if (const Calibration* c = s.calibration.get()) points += c->terms.size();
  return points * kLeastCalpointBytes;
}

}  // namespace

std::string writeStateFile(const AnalyserState& state) {
  StateWriter w;
  write(w, state);
  return w.take();
}

std::optional<std::string> writeStateFile(const AnalyserState& state, size_t maxBytes) {
  // Refuses a state that is certain to be too large before any number is formatted. At 201 points
  // a limit of 11456 ends here, while 11457 goes on to the writer.
  if (leastBytes(state) > maxBytes) return std::nullopt;
  StateWriter w(maxBytes);
  write(w, state);
  // The estimate leaves out all other records and longer numbers, so the writer has the limit too
  // and is asked at the end.
  if (w.overflowed()) return std::nullopt;
  return w.take();
}

Result<AnalyserState> readStateFile(std::string_view text) { return parse(text); }

}  // namespace sim
