#include "channel/averaging.h"

#include <algorithm>
#include <cmath>

namespace sim {

AverageStep foldSweeps(int in, int count, long long m) {
  count = std::max(count, 1);
  double keep = 1, variance = 0;
  long long k = std::min(in, count);
  // While the mean fills up, the weights change from sweep to sweep.
  for (; m > 0 && k < count; --m) {
    ++k;
    const double w = 1.0 / static_cast<double>(k);
    keep *= 1 - w;
    variance = variance * (1 - w) * (1 - w) + w * w;
  }
  // Then each sweep enters with 1 / count: a geometric series.
  if (m > 0) {
    const double a = 1 - 1.0 / count;
    const double am = std::pow(a, static_cast<double>(m));
    keep *= am;
    const double fresh = count == 1 ? 1.0 : (1 - am * am) / (1 - a * a) / (static_cast<double>(count) * count);
    variance = variance * am * am + fresh;
  }
  return {keep, std::sqrt(variance), static_cast<int>(k)};
}

}  // namespace sim
