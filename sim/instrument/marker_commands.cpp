// CALCulate<n>:MARKer<m>: markers on a channel's selected trace, read in the trace's display
// format, and the searches that place them.
#include <cmath>

#include "channel/marker_search.h"
#include "channel/trace_formats.h"
#include "instrument/command_table.h"
#include "instrument/parameters.h"

namespace sim {
namespace {

// A marker command: the handler gets the channel's selected trace and the header's marker on it;
// without a selected trace the command is -221.
using MarkerHandler = void (*)(Call& c, Trace& t, Marker& m);

template <MarkerHandler F>
void onMarker(Call& c) {
  Trace* t = c.settings().selectedTrace();
  if (!t) return c.error(kSettingsConflict, "no trace selected");
  F(c, *t, t->markers[static_cast<size_t>(c.suffix(1) - 1)]);
}

double centreOf(const ChannelSettings& s) { return (s.startHz + s.stopHz) / 2; }

void switchOn(const ChannelSettings& s, Marker& m) {
  if (!m.placed) m.xHz = centreOf(s);
  m.placed = true;
  m.on = true;
}

// The trace's points as a marker reads them: the stimulus axis and the display format's values.
// Waits (false, retryAt set) while the channel's sweep runs.
struct TraceView {
  std::vector<double> x;
  std::vector<double> values;  // one or two (SMITh, POLar) per point
  int perPoint = 1;
  // One value per point: the value, or the magnitude of a two-valued point.
  std::vector<double> scalar() const {
    if (perPoint == 1) return values;
    std::vector<double> out(x.size());
    for (size_t i = 0; i < out.size(); ++i) out[i] = std::hypot(values[2 * i], values[2 * i + 1]);
    return out;
  }
  // Value k of each point.
  std::vector<double> part(int k) const {
    std::vector<double> out(x.size());
    for (size_t i = 0; i < out.size(); ++i) out[i] = values[static_cast<size_t>(perPoint) * i + static_cast<size_t>(k)];
    return out;
  }
};

bool readView(Call& c, const Trace& t, bool formatted, TraceView& v) {
  if (!sweepComplete(c, *c.channel)) return false;
  DataReply d = readTrace(*c.channel, t, c.global().rfOn, formatted, c.now);
  v.x = sweepFrequencies(c.settings());
  v.values = std::move(d.values);
  v.perPoint = formatted ? d.valuesPerPoint : 2;
  return true;
}

void markerState(Call& c, Trace&, Marker& m) {
  if (c.unit.query) return c.reply(flag(m.on));
  const Result<bool> on = booleanParam(c);
  if (!on) return c.error(on.failure());
  if (*on) switchOn(c.settings(), m);
  else m.on = false;
}

void markerX(Call& c, Trace&, Marker& m) {
  if (c.unit.query) return c.reply(number(m.placed ? m.xHz : centreOf(c.settings())));
  const Result<double> x = numberParam(c, 0, Unit::Hertz);
  if (!x) return c.error(x.failure());
  if (*x < c.settings().startHz || *x > c.settings().stopHz) return c.error(kDataOutOfRange, c.unit.text);
  switchOn(c.settings(), m);
  m.xHz = *x;
}

void markerY(Call& c, Trace& t, Marker& m) {
  if (!m.on) return c.error(kSettingsConflict, "marker " + std::to_string(c.suffix(1)) + " is off");
  TraceView v;
  if (!readView(c, t, true, v)) return;
  std::string text;
  for (int k = 0; k < v.perPoint; ++k) {
    const std::optional<double> y = interpolateAt(v.x, v.part(k), m.xHz);
    if (!y) return c.error(kSettingsConflict, "marker " + std::to_string(c.suffix(1)) + " is outside the sweep");
    text += (k ? "," : "") + number(*y);
  }
  c.reply(text);
}

void markerTarget(Call& c, Trace&, Marker& m) {
  if (c.unit.query) return c.reply(number(m.target));
  const Result<double> v = numberParam(c, 0, Unit::None);
  if (!v) return c.error(v.failure());
  m.target = *v;
}

void markerBandwidth(Call& c, Trace&, Marker& m) {
  if (c.unit.query) return c.reply(number(m.bandwidthDb));
  const Result<double> v = settingValue(c, Unit::None, kMarkerBandwidthRange);
  if (!v) return c.error(v.failure());
  m.bandwidthDb = *v;
}

// The trace's dB magnitude, whatever its display format: the band is a property of |S|.
bool readDb(Call& c, const Trace& t, TraceView& v) {
  if (!readView(c, t, false, v)) return false;
  std::vector<double> db(v.x.size());
  for (size_t i = 0; i < db.size(); ++i) db[i] = 20 * std::log10(std::hypot(v.values[2 * i], v.values[2 * i + 1]));
  v.values = std::move(db);
  v.perPoint = 1;
  return true;
}

void markerExecute(Call& c, Trace& t, Marker& m) {
  const Result<int> chosen = choiceParam(c, {"MAXimum", "MINimum", "TARGet", "RTARget", "LTARget", "BFILter"});
  if (!chosen) return c.error(chosen.failure());
  const int kind = *chosen;
  TraceView v;
  if (kind == 5) {
    if (!readDb(c, t, v)) return;
    if (const Result<PassBand> b = findPassBand(v.x, v.values, m.bandwidthDb); !b) return c.error(b.failure());
    switchOn(c.settings(), m);
    m.xHz = *maximumAt(v.x, v.values);  // the band was found, so the trace has finite points
    m.bandFilter = true;
    return;
  }
  if (!readView(c, t, true, v)) return;
  const std::vector<double> y = v.scalar();
  std::optional<double> at;
  if (kind <= 1) {
    at = kind == 0 ? maximumAt(v.x, y) : minimumAt(v.x, y);
    if (!at) return c.error(kExecutionError, "the trace has no finite point");
  } else {
    const Search direction = kind == 2 ? Search::FromStart : kind == 3 ? Search::Right : Search::Left;
    at = targetCrossing(v.x, y, m.target, direction, m.placed ? m.xHz : centreOf(c.settings()));
    if (!at) return c.error(kExecutionError, "the trace does not reach the target " + number(m.target));
  }
  switchOn(c.settings(), m);
  m.xHz = *at;
  m.bandFilter = false;
}

// Bandwidth, centre, Q, the loss at the centre (dB), lower and upper edge, from the trace as it is.
void markerBandwidthData(Call& c, Trace& t, Marker& m) {
  if (!m.bandFilter) return c.error(kSettingsConflict, "no BFILter search on marker " + std::to_string(c.suffix(1)));
  TraceView v;
  if (!readDb(c, t, v)) return;
  const Result<PassBand> b = findPassBand(v.x, v.values, m.bandwidthDb);
  if (!b) return c.error(b.failure());
  c.reply(number(b->bandwidth) + "," + number(b->centre) + "," + number(b->q) + "," + number(b->lossDb) + "," +
          number(b->lower) + "," + number(b->upper));
}

void markersOff(Call&, Trace& t, Marker&) {
  for (Marker& m : t.markers) m.on = false;
}

constexpr CommandRow kRows[] = {
    {.pattern = "CALCulate#:MARKer#10[:STATe]",
     .allows = Allows::Both,
     .params = 1,
     .handler = onMarker<markerState>,
     .syntax = "ON|OFF|1|0"},
    {.pattern = "CALCulate#:MARKer#10:X",
     .allows = Allows::Both,
     .params = 1,
     .handler = onMarker<markerX>,
     .syntax = "<Hz>"},
    {.pattern = "CALCulate#:MARKer#10:Y", .allows = Allows::Query, .handler = onMarker<markerY>},
    {.pattern = "CALCulate#:MARKer#10:TARGet",
     .allows = Allows::Both,
     .params = 1,
     .handler = onMarker<markerTarget>,
     .syntax = "<value>"},
    {.pattern = "CALCulate#:MARKer#10:BWIDth",
     .allows = Allows::Both,
     .params = 1,
     .handler = onMarker<markerBandwidth>,
     .syntax = "<dB>",
     .range = &kMarkerBandwidthRange},
    {.pattern = "CALCulate#:MARKer#10:BWIDth:DATA", .allows = Allows::Query, .handler = onMarker<markerBandwidthData>},
    {.pattern = "CALCulate#:MARKer#10:FUNCtion:EXECute",
     .allows = Allows::Command,
     .params = 1,
     .handler = onMarker<markerExecute>,
     .syntax = "MAXimum|MINimum|TARGet|RTARget|LTARget|BFILter"},
    {.pattern = "CALCulate#:MARKer#10:AOFF", .allows = Allows::Command, .handler = onMarker<markersOff>},
};

}  // namespace

std::span<const CommandRow> markerCommands() { return kRows; }

}  // namespace sim
