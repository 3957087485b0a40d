/*
 * Puts the settings into the *RST state and finds the selected trace by name.
 */
#include "analyser/settings.h"

#include <utility>

namespace sim {

void Settings::reset() {
  *this = Settings{};
  startHz = kDefaultStartHz;
  stopHz = kDefaultStopHz;
  points = static_cast<int>(kPointsRange.def);
  ifBandwidthHz = kBandwidthRange.def;
  powerDbm = kPowerRange.def;
  continuous = true;
  trigger = TriggerSource::Immediate;
  sweepTimeAuto = true;
  rfOn = true;
  displayOn = true;
  averaging = false;
  averageCount = static_cast<int>(kAverageCountRange.def);
  sweepCount = static_cast<int>(kSweepCountRange.def);
  format = DataFormat::Ascii;
  swapped = true;
  traces = {{"Trc1", kS11, DisplayFormat::LogMagnitude}};
  // Must equal a name in traces, or selectedTrace() gives null.
  selected = "Trc1";
}

const Trace* Settings::selectedTrace() const {
  for (const Trace& t : traces)
    if (t.name == selected) return &t;
  return nullptr;
}

// Casting const away is allowed, since this overload runs only on a non-const object.
Trace* Settings::selectedTrace() { return const_cast<Trace*>(std::as_const(*this).selectedTrace()); }

}  // namespace sim
