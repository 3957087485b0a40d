#include "analyser/settings.h"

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
  format = DataFormat::Ascii;
  swapped = true;
  traces = {{"Trc1", "S11"}};
  selected = "Trc1";
}

std::string Settings::selectedParameter() const {
  for (const Trace& t : traces)
    if (t.name == selected) return t.parameter;
  return {};
}

}  // namespace sim
