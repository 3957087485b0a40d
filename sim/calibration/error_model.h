#pragma once
// The analyser's own hardware errors: the 12 error terms as smooth functions of frequency, drawn
// once from a seed. Every term has the form
//   T(f) = 10^((L + s*F + r*sin(2*pi*F/P + phi)) / 20) * e^(j*(theta - 2*pi*f*tau)),  F = f in GHz
// with its level L, slope s, ripple r of period P, and the phase of a cable of delay tau. The
// ranges the parameters are drawn from make a typical test set (see errorModelHelp()).
#include <cstdint>

#include "calibration/error_terms.h"

namespace sim {

struct TermShape {
  double levelDb = 0, slopeDbPerGHz = 0, rippleDb = 0, ripplePeriodGHz = 1, ripplePhase = 0;
  double phase = 0, delayS = 0;
  Complex at(double frequencyHz) const;
};

class ErrorModel {
 public:
  // The same seed gives the same model on every machine: the draws use the generator's own
  // output, not a library's distributions.
  explicit ErrorModel(std::uint64_t seed);
  ErrorTerms at(double frequencyHz) const;

 private:
  // In ErrorTerms order, port 1 then port 2 for each kind.
  TermShape directivity_[2], sourceMatch_[2], reflectionTracking_[2];
  TermShape loadMatch_[2], transmissionTracking_[2], isolation_[2];
};

// For --help and the manual: the model and the ranges a user can check the terms against.
const char* errorModelHelp();

}  // namespace sim
