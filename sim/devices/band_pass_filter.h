#pragma once
// A band-pass filter as the built-in two-port device: a Chebyshev low-pass prototype turned into
// a ladder of shunt and series LC resonators, with finite Q, between 50-ohm ports.
#include "devices/device_model.h"

namespace sim {

class BandPassFilter : public DeviceModel {
 public:
  static constexpr double kCentreHz = 10e9;
  static constexpr double kFractionalBandwidth = 0.2;  // 9 to 11 GHz
  static constexpr double kUnloadedQ = 300;

  SMatrix sParameters(double frequencyHz) const override;
};

}  // namespace sim
