/*
 * Builds a new channel's default settings, names trigger sources and finds traces by name.
 */
#include "channel/channel_settings.h"

#include <utility>

namespace sim {

ChannelSettings ChannelSettings::fresh(int n) {
  ChannelSettings s;
  s.number = n;
  s.name = "Ch" + std::to_string(n);
  s.startHz = kDefaultStartHz;
  s.stopHz = kDefaultStopHz;
  s.points = static_cast<int>(kPointsRange.def);
  s.ifBandwidthHz = kBandwidthRange.def;
  s.powerDbm = kPowerRange.def;
  s.averageCount = static_cast<int>(kAverageCountRange.def);
  s.sweepCount = static_cast<int>(kSweepCountRange.def);
  return s;
}

const char* triggerSourceName(TriggerSource s) {
  switch (s) {
    case TriggerSource::Immediate: return "IMM";
    case TriggerSource::Bus: return "BUS";
    case TriggerSource::Manual: return "MAN";
    case TriggerSource::External: break;
  }
  return "EXT";
}

const Trace* ChannelSettings::findTrace(const std::string& traceName) const {
  for (const Trace& t : traces)
    if (t.name == traceName) return &t;
  return nullptr;
}

// The selection is stored as a name, so a name that no trace bears gives null.
const Trace* ChannelSettings::selectedTrace() const { return findTrace(selected); }

// as_const picks the const overload; without it this function would call itself. The cast only
// restores the access that a non-const object already grants.
Trace* ChannelSettings::selectedTrace() { return const_cast<Trace*>(std::as_const(*this).selectedTrace()); }

}  // namespace sim
