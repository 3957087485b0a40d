#pragma once
// The calibration kit: ideal standards at the reference plane. A one-port standard sits on both
// ports at once (one on each), so that either port, or both, can measure it.
#include <string_view>

#include "devices/device_model.h"

namespace sim {

enum class Standard { Open, Short, Match, Through };

// S11 = S22 = the standard's reflection (+1, -1, 0) and no transmission; the through:
// S21 = S12 = 1, S11 = S22 = 0.
SMatrix standardSParameters(Standard s);
// "OPEN", "SHORT", "MATCH", "THROUGH": how errors name a standard.
const char* standardName(Standard s);

class StandardDevice : public DeviceModel {
 public:
  explicit StandardDevice(Standard s) : s_(standardSParameters(s)) {}
  SMatrix sParameters(double) const override { return s_; }

 private:
  SMatrix s_;
};

}  // namespace sim
