#pragma once
// What the simulated analyser measures: the reflection S11 of a one-port device at a frequency,
// without noise (the measurement adds it).
#include <complex>

namespace sim {

class DeviceModel {
 public:
  virtual ~DeviceModel() = default;
  virtual std::complex<double> s11(double frequencyHz) const = 0;
};

}  // namespace sim
