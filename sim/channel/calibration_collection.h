#pragma once
// A channel's calibration in the making: the method defined, and the standards measured for it so
// far. Not part of a saved state: an analyser keeps only the calibration a collection produced.
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "calibration/calibration.h"
#include "channel/measurement.h"
#include "devices/calibration_standards.h"

namespace sim {

struct CalibrationMethod {
  std::string name;
  CalMethod method = CalMethod::OnePort;
  int ports[2] = {1, 2};  // the second only for TwoPort
};

class CalibrationCollection {
 public:
  const std::optional<CalibrationMethod>& method() const { return method_; }
  // A new method: the standards measured so far go.
  void define(CalibrationMethod m);
  // Why the method cannot use this standard on these ports (the second port only for the
  // through); empty when it can.
  std::string unusable(Standard s, int port, int otherPort) const;
  // A standard measured: it replaces an earlier one on the same port; standards of another
  // stimulus go, as they cannot make one calibration with it.
  void add(Standard s, int port, Acquisition a);
  void discard() { measured_.clear(); }
  // The first standard the method still needs, e.g. "SHORT on port 1" or "THROUGH between
  // ports 1 and 2"; empty when all are measured, complete and for this stimulus.
  std::string missing(const Stimulus& stimulus, double now) const;
  // The calibration the measured standards make (missing() must be empty).
  Calibration solve() const;

 private:
  using Key = std::pair<Standard, int>;  // the through's port is 0
  const Acquisition* find(Standard s, int port) const;

  std::optional<CalibrationMethod> method_;
  std::map<Key, Acquisition> measured_;
};

}  // namespace sim
