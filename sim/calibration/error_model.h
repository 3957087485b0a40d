#pragma once
// The analyser's own hardware errors: the 12 error terms as smooth functions of frequency, drawn
// once from a seed. Every term has the form
//   T(f) = 10^((L + s*F) / 20) * (1 + m*sin(2*pi*F/P + phi)) * e^(j*(theta - 2*pi*f*tau)),
// F = f in GHz, with its level L, slope s, a ripple of depth m and period P, and the phase of a
// cable of delay tau. The
// ranges the parameters are drawn from make a typical test set (see errorTermRanges()).
#include <cstdint>
#include <span>
#include <vector>

#include "calibration/error_terms.h"

namespace sim {

struct TermShape {
  double levelDb = 0, slopeDbPerGHz = 0, rippleDepth = 0, ripplePeriodGHz = 1, ripplePhase = 0;
  double phase = 0, delayS = 0;
  Complex at(double frequencyHz) const;
};

class ErrorModel {
 public:
  // The same seed gives the same model on every machine: the draws use the generator's own
  // output, not a library's distributions.
  explicit ErrorModel(std::uint64_t seed);
  ErrorTerms at(double frequencyHz) const;

  // The 12 terms' shapes, in forEachTerm's order.
  static constexpr int kTerms = 12;
  const TermShape& shape(int k) const { return shapes_[k]; }

 private:
  TermShape shapes_[kTerms];
};

// The terms at each frequency of a sweep, asked for in order (0, 1, 2 ...). Along evenly spaced
// frequencies each factor of a term turns or grows by the same step from one point to the next,
// so the terms follow by multiplication alone, taken afresh from the formula every 256 points:
// equal to at() to about 1e-13. Elsewhere, at().
class SweepTerms {
 public:
  SweepTerms(const ErrorModel& model, const std::vector<double>& frequencies, bool evenlySpaced);
  ErrorTerms operator()(size_t i);

 private:
  struct Walker {
    Complex ripple, rippleStep;     // e^(j(2 pi F/P + phi)): its imaginary part is the ripple's sine
    Complex cable, cableStep;       // e^(j(theta - 2 pi f tau))
    double gain = 1, gainStep = 1;  // 10^((L + s F)/20)
    double depth = 0;               // m
  };
  void anchor(size_t i);

  const ErrorModel& model_;
  const std::vector<double>& frequencies_;
  bool even_;
  double stepHz_ = 0;
  size_t next_ = 0;
  Walker walkers_[ErrorModel::kTerms];
};

// The ranges a term's parameters are drawn from, uniformly (level in dB, slope in dB/GHz, ripple
// depth, ripple period in GHz, cable delay in ns), for each kind of term in forEachTerm's order:
// the model's own, and what --help and the manual show a user to check the terms against.
struct DrawRange {
  double lo, hi;
};
struct ShapeRanges {
  DrawRange level, slope, ripple, period, delayNs;
};
struct TermRanges {
  const char* term;
  ShapeRanges ranges;
};
std::span<const TermRanges> errorTermRanges();

}  // namespace sim
