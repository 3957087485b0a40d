/*
 * Maps NaN and the infinities to finite numbers, keeping infinity's sign.
 */
#include "scpi/not_a_number.h"

#include <cmath>

namespace sim {

double asciiStandIn(double v) {
  if (std::isnan(v)) return kScpiNotANumber;
  if (std::isinf(v)) return v > 0 ? kScpiInfinity : -kScpiInfinity;
  return v;
}

}  // namespace sim
