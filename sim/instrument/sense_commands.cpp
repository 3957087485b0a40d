// SENSe: a channel's frequency range, sweep (points, type, time), IF bandwidth and averaging.
#include <algorithm>

#include "instrument/command_table.h"
#include "instrument/parameters.h"

namespace sim {
namespace {

// The third member is what DEFault gives, the only difference between the start, stop and center
// ranges. The command rows below hold the addresses of these ranges, so they must stay at
// namespace scope.
constexpr NumericRange kStartRange{kFrequencyRange.min, kFrequencyRange.max, kDefaultStartHz};
constexpr NumericRange kStopRange{kFrequencyRange.min, kFrequencyRange.max, kDefaultStopHz};
constexpr NumericRange kCenterRange{kFrequencyRange.min, kFrequencyRange.max, (kDefaultStartHz + kDefaultStopHz) / 2};
// A span of 0 is allowed and puts start and stop on one frequency.
constexpr NumericRange kSpanRange{0, kFrequencyRange.max - kFrequencyRange.min, kDefaultStopHz - kDefaultStartHz};

// ---- start, stop, center and span move together ------------------------------------------------

void frequencyStart(Call& c) {
  ChannelSettings& s = c.settings();
  // The query is answered before any parameter is read; the handlers here that take a value all
  // keep this order.
  if (c.unit.query) return c.reply(number(s.startHz));
  const Result<double> v = settingValue(c, Unit::Hertz, kStartRange);
  if (!v) return c.error(v.failure());
  s.startHz = *v;
  // A sweep of 1 to 3 GHz given a start of 5 GHz becomes 5 to 5 GHz, so start never ends up above
  // stop.
  if (s.stopHz < *v) s.stopHz = *v;  // a start beyond the stop takes the stop along
}

void frequencyStop(Call& c) {
  ChannelSettings& s = c.settings();
  if (c.unit.query) return c.reply(number(s.stopHz));
  const Result<double> v = settingValue(c, Unit::Hertz, kStopRange);
  if (!v) return c.error(v.failure());
  s.stopHz = *v;
  // The mirror of frequencyStart: a stop below the start pulls the start down to it.
  if (s.startHz > *v) s.startHz = *v;
}

// Sets the sweep to center +- span/2, keeping it within the frequency range: the span shrinks
// to fit when the center is set, the center moves when the span is set.
void setCenterSpan(ChannelSettings& s, double center, double span) {
  // Only the arithmetic is done here. Both callers fit the center and span to the frequency range
  // first, and a new caller must do the same.
  s.startHz = center - span / 2;
  s.stopHz = center + span / 2;
}

void frequencyCenter(Call& c) {
  ChannelSettings& s = c.settings();
  // Center and span are not stored; they are worked out from start and stop each time.
  if (c.unit.query) return c.reply(number((s.startHz + s.stopHz) / 2));
  const Result<double> center = settingValue(c, Unit::Hertz, kCenterRange);
  if (!center) return c.error(center.failure());
  // Half the span is cut to the distance from the new center to the nearer end of the range. In a
  // range of 0 to 10, a sweep of 2 to 8 moved to center 9 has min(3, 9, 1) = 1 and becomes 8 to
  // 10. The lost span does not come back when the center is moved again.
  double half = std::min({(s.stopHz - s.startHz) / 2, *center - kFrequencyRange.min, kFrequencyRange.max - *center});
  setCenterSpan(s, *center, 2 * half);
}

void frequencySpan(Call& c) {
  ChannelSettings& s = c.settings();
  if (c.unit.query) return c.reply(number(s.stopHz - s.startHz));
  const Result<double> span = settingValue(c, Unit::Hertz, kSpanRange);
  if (!span) return c.error(span.failure());
  double center = (s.startHz + s.stopHz) / 2;
  // Here the span wins and the center gives way. In a range of 0 to 10, a sweep of 8 to 10 given a
  // span of 4 has its center 9 clamped to between 2 and 8, so it becomes 6 to 10. At the full span
  // both bounds meet in the middle of the range.
  center = std::clamp(center, kFrequencyRange.min + *span / 2, kFrequencyRange.max - *span / 2);
  setCenterSpan(s, center, *span);
}

// ---- sweep ---------------------------------------------------------------------------------------

// More points hold more data: admitted by the memory budget first.
void sweepPoints(Call& c) {
  if (c.unit.query) return c.reply(std::to_string(c.settings().points));
  const Result<double> v = settingValue(c, Unit::None, kPointsRange);
  if (!v) return c.error(v.failure());
  const int points = static_cast<int>(std::lround(*v));
  // Asked with the new point count and the present number of traces. The count is stored only once
  // this succeeds, so a refusal raises the error and skips the assignment.
  if (Result<> fits = c.analyser.fitChannel(*c.channel, points, c.settings().traces.size()); !fits)
    return c.error(fits.failure());
  c.settings().points = points;
}

void sweepType(Call& c) {
  if (c.unit.query) return c.reply(c.settings().logSweep ? "LOG" : "LIN");
  const Result<int> type = choiceParam(c, {"LINear", "LOGarithmic"});
  if (!type) return c.error(type.failure());
  // Index 1 is LOGarithmic, by the order of the words given to choiceParam.
  c.settings().logSweep = *type == 1;
}

// MINimum is the shortest time the points and the IF bandwidth allow.
NumericRange sweepTimeRange(const ChannelSettings& s) {
  // The limit depends on the channel's present settings, so the SWEep:TIME row names this function
  // in rangeFor instead of pointing to a fixed range.
  const double shortest = minimumSweepTime(s);
  return {shortest, kMaxSweepTimeS, shortest};
}

void sweepTimeValue(Call& c) {
  if (c.unit.query) return c.reply(number(sweepTime(c.settings())));
  // Any time from 0 is taken; one below the shortest possible is raised to it.
  const NumericRange r = sweepTimeRange(c.settings());
  // The lower limit is 0 in place of r.min, so a short time is no range error. DEFault gives the
  // shortest time as it is at this moment.
  const Result<double> v = settingValue(c, Unit::Second, {0, r.max, r.def});
  if (!v) return c.error(v.failure());
  // Stored as given, even when below the shortest time. A query reports what sweepTime works out,
  // not this field.
  c.settings().sweepTimeS = *v;
  // Giving a time also ends automatic timing, so no separate AUTO OFF is needed.
  c.settings().sweepTimeAuto = false;
}

void sweepTimeAuto(Call& c) {
  if (c.unit.query) return c.reply(flag(c.settings().sweepTimeAuto));
  const Result<bool> on = booleanParam(c);
  if (!on) return c.error(on.failure());
  // The time is taken while the automatic flag is still set, so this line must come before the
  // next. OFF when it is already off keeps the time set earlier.
  if (!*on && c.settings().sweepTimeAuto) c.settings().sweepTimeS = sweepTime(c.settings());  // the time stays
  c.settings().sweepTimeAuto = *on;
}

// ---- averaging and sweeps per INITiate ------------------------------------------------------------

void averageState(Call& c) {
  if (c.unit.query) return c.reply(flag(c.settings().averaging));
  const Result<bool> on = booleanParam(c);
  if (!on) return c.error(on.failure());
  // The test needs the old flag, so it runs before the assignment. ON when averaging is already on
  // keeps the running average, and OFF does not clear it.
  if (*on && !c.settings().averaging) c.meas().clearAverage(c.settings(), c.now);  // switched on, it starts afresh
  c.settings().averaging = *on;
}

void averageCount(Call& c) { wholeNumberSetting(c, kAverageCountRange, c.settings().averageCount); }

// Restarts the average without changing whether averaging is on.
void averageClear(Call& c) { c.meas().clearAverage(c.settings(), c.now); }

// The sweeps in the running average, counted up to AVERage:COUNt: of the data held, or of the data
// a read would take now. A sweep in progress is not waited for.
void averageCountCurrent(Call& c) {
  if (!c.settings().averaging) return c.reply("0");
  // Called for its effect on the count, not for the traces it returns, so it must come before
  // averagedSweeps. During a sweep it is skipped and the count held is reported.
  if (!c.meas().running(c.now)) c.meas().rawTraces(c.settings(), c.global().rfOn, c.now);
  c.reply(std::to_string(c.meas().averagedSweeps()));
}

void sweepCount(Call& c) { wholeNumberSetting(c, kSweepCountRange, c.settings().sweepCount); }

void bandwidth(Call& c) {
  // The IF filters come in 1-2-5 steps; a value between two is rounded up, as analysers do.
  static constexpr double kSteps[] = {10, 20, 50, 100, 200, 500, 1e3, 2e3, 5e3, 1e4, 2e4, 5e4, 1e5, 2e5, 5e5, 1e6};
  if (c.unit.query) return c.reply(number(c.settings().ifBandwidthHz));
  const Result<double> v = settingValue(c, Unit::Hertz, kBandwidthRange);
  if (!v) return c.error(v.failure());
  for (double step : kSteps) {
    // The first step that is large enough wins, so kSteps must stay in ascending order: 300 passes
    // over 200 and takes 500. The small tolerance keeps a value a rounding error above 1000 at
    // 1000 instead of raising it to 2000. If kBandwidthRange is widened past the last step, a step
    // must be added too.
    if (*v <= step * (1 + 1e-9)) {
      c.settings().ifBandwidthHz = step;
      return;
    }
  }
}

// Handlers that read parameter 0 do not check that it is there; their rows declare it with params
// = 1. Rows that change the frequencies, points, type, time or IF bandwidth set abortsSweep, while
// the averaging and sweep count rows leave it unset. A second spelling of a command repeats the
// handler and names the main pattern in sameAs, so a change to one row of such a pair belongs in
// the other as well.
constexpr CommandRow kRows[] = {
    {.pattern = "[SENSe#]:FREQuency:STARt",
     .allows = Allows::Both,
     .params = 1,
     .handler = frequencyStart,
     .syntax = "<Hz>",
     .range = &kStartRange,
     .abortsSweep = true},
    {.pattern = "[SENSe#]:FREQuency:STOP",
     .allows = Allows::Both,
     .params = 1,
     .handler = frequencyStop,
     .syntax = "<Hz>",
     .range = &kStopRange,
     .abortsSweep = true},
    {.pattern = "[SENSe#]:FREQuency:CENTer",
     .allows = Allows::Both,
     .params = 1,
     .handler = frequencyCenter,
     .syntax = "<Hz>",
     .range = &kCenterRange,
     .abortsSweep = true},
    {.pattern = "[SENSe#]:FREQuency:SPAN",
     .allows = Allows::Both,
     .params = 1,
     .handler = frequencySpan,
     .syntax = "<Hz>",
     .range = &kSpanRange,
     .abortsSweep = true},
    {.pattern = "[SENSe#]:SWEep:POINts",
     .allows = Allows::Both,
     .params = 1,
     .handler = sweepPoints,
     .syntax = "<2..100001>",
     .range = &kPointsRange,
     .abortsSweep = true},
    {.pattern = "[SENSe#]:SWEep:TYPE",
     .allows = Allows::Both,
     .params = 1,
     .handler = sweepType,
     .syntax = "LINear|LOGarithmic",
     .abortsSweep = true},
    {.pattern = "[SENSe#]:SWEep:SPACing",
     .allows = Allows::Both,
     .params = 1,
     .handler = sweepType,
     .syntax = "LINear|LOGarithmic",
     .abortsSweep = true,
     .sameAs = "[SENSe#]:SWEep:TYPE"},
    {.pattern = "[SENSe#]:SWEep:TIME",
     .allows = Allows::Both,
     .params = 1,
     .handler = sweepTimeValue,
     .syntax = "<s>",
     .rangeFor = sweepTimeRange,
     .abortsSweep = true},
    {.pattern = "[SENSe#]:SWEep:TIME:AUTO",
     .allows = Allows::Both,
     .params = 1,
     .handler = sweepTimeAuto,
     .syntax = "ON|OFF|1|0",
     .abortsSweep = true},
    {.pattern = "[SENSe#]:SWEep:COUNt",
     .allows = Allows::Both,
     .params = 1,
     .handler = sweepCount,
     .syntax = "<1..10000>",
     .range = &kSweepCountRange},
    {.pattern = "[SENSe#]:AVERage[:STATe]",
     .allows = Allows::Both,
     .params = 1,
     .handler = averageState,
     .syntax = "ON|OFF|1|0"},
    {.pattern = "[SENSe#]:AVERage:COUNt",
     .allows = Allows::Both,
     .params = 1,
     .handler = averageCount,
     .syntax = "<1..10000>",
     .range = &kAverageCountRange},
    {.pattern = "[SENSe#]:AVERage:COUNt:CURRent", .allows = Allows::Query, .handler = averageCountCurrent},
    {.pattern = "[SENSe#]:AVERage:CLEar", .allows = Allows::Command, .handler = averageClear},
    {.pattern = "[SENSe#]:BANDwidth[:RESolution]",
     .allows = Allows::Both,
     .params = 1,
     .handler = bandwidth,
     .syntax = "<Hz>",
     .range = &kBandwidthRange,
     .abortsSweep = true},
    {.pattern = "[SENSe#]:BWIDth[:RESolution]",
     .allows = Allows::Both,
     .params = 1,
     .handler = bandwidth,
     .syntax = "<Hz>",
     .range = &kBandwidthRange,
     .abortsSweep = true,
     .sameAs = "[SENSe#]:BANDwidth[:RESolution]"},
};

}  // namespace

// The span refers to the constant table above, which lives as long as the program, so callers may
// keep it.
std::span<const CommandRow> senseCommands() { return kRows; }

}  // namespace sim
