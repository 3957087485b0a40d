#include "devices/band_pass_filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim {
namespace {

using C = std::complex<double>;

constexpr double kZ0 = kReferenceOhms;  // both ports
// Element values of the 5th-order Chebyshev low-pass prototype with 0.1 dB ripple (g1..g5; the
// load g6 is 1): shunt, series, shunt, series, shunt.
constexpr double kPrototype[] = {1.1468, 1.3712, 1.9750, 1.3712, 1.1468};

// A two-port's ABCD matrix: cascading two-ports multiplies them.
struct Abcd {
  C a, b, c, d;
  Abcd operator*(const Abcd& o) const {
    return {a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c, c * o.b + d * o.d};
  }
};

}  // namespace

SMatrix BandPassFilter::sParameters(double frequencyHz) const {
  const double w0 = 2 * std::numbers::pi * kCentreHz;
  const double w = 2 * std::numbers::pi * std::max(frequencyHz, 1.0);  // the resonators' L and C need w > 0
  const double fbw = kFractionalBandwidth;
  Abcd m{1.0, 0.0, 0.0, 1.0};
  for (size_t k = 0; k < std::size(kPrototype); ++k) {
    const double g = kPrototype[k];
    if (k % 2 == 0) {
      // A shunt capacitor of the prototype becomes a parallel resonator across the line.
      const double cap = g / (fbw * w0 * kZ0), ind = fbw * kZ0 / (w0 * g);
      const C y = C(w0 * cap / kUnloadedQ, w * cap - 1.0 / (w * ind));
      m = m * Abcd{1.0, 0.0, y, 1.0};
    } else {
      // A series inductor becomes a series resonator in the line.
      const double ind = g * kZ0 / (fbw * w0), cap = fbw / (w0 * g * kZ0);
      const C z = C(w0 * ind / kUnloadedQ, w * ind - 1.0 / (w * cap));
      m = m * Abcd{1.0, z, 0.0, 1.0};
    }
  }
  const C denom = m.a + m.b / kZ0 + m.c * kZ0 + m.d;
  const C s11 = (m.a + m.b / kZ0 - m.c * kZ0 - m.d) / denom;
  // Every section has AD - BC = 1, so S12 = 2(AD - BC) / denom is S21; computing it from the
  // product would cancel huge terms far from the band.
  const C s21 = 2.0 / denom;
  const C s22 = (-m.a + m.b / kZ0 - m.c * kZ0 + m.d) / denom;
  return {s11, s21, s21, s22};
}

}  // namespace sim
