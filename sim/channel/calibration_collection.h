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
#include "scpi/result.h"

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
  // Whether the method can use this standard on these ports (the second port only for the
  // through); -221, saying why, when it cannot.
  Result<> usable(Standard s, int port, int otherPort) const;
  // A standard measured: it replaces an earlier one on the same port; standards of another
  // stimulus go, as they cannot make one calibration with it. Its charge shrinks to the readings
  // kept.
  void add(Standard s, int port, Acquisition a);
  // The bytes that adding a standard of this stimulus would free: the one it replaces and those
  // of another stimulus.
  std::size_t freedByAdding(Standard s, int port, const Stimulus& stimulus) const;
  void discard() { measured_.clear(); }
  // What the standards measured hold.
  std::size_t bytes() const;
  // Whether every standard the method needs is measured, complete and for this stimulus; -200
  // naming the first that is not ("SHORT on port 1 not measured", "THROUGH between ports 1 and 2
  // not measured") when one is missing.
  Result<> complete(const Stimulus& stimulus, double now) const;
  // The calibration the measured standards make (complete() must be ok).
  Calibration solve() const;

 private:
  using Key = std::pair<Standard, int>;  // the through's port is 0
  const Acquisition* find(Standard s, int port) const;

  std::optional<CalibrationMethod> method_;
  std::map<Key, Acquisition> measured_;
};

}  // namespace sim
