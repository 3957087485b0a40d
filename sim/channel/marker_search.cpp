#include "channel/marker_search.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sim {
namespace {

// Where the segment from (x0, y0) to (x1, y1) takes the value `level`.
double crossing(double x0, double y0, double x1, double y1, double level) {
  if (y1 == y0) return x0;
  return x0 + (level - y0) * (x1 - x0) / (y1 - y0);
}

bool reaches(double before, double now, double target) { return now == target || (before < target) != (now < target); }

}  // namespace

std::optional<double> interpolateAt(const std::vector<double>& x, const std::vector<double>& y, double at) {
  if (x.empty() || y.size() != x.size() || !(at >= x.front() && at <= x.back())) return std::nullopt;
  const size_t hi = static_cast<size_t>(std::lower_bound(x.begin(), x.end(), at) - x.begin());
  if (x[hi] == at || hi == 0) return y[hi];
  const size_t lo = hi - 1;
  return y[lo] + (at - x[lo]) * (y[hi] - y[lo]) / (x[hi] - x[lo]);
}

size_t maximumPoint(const std::vector<double>& y) {
  return static_cast<size_t>(std::max_element(y.begin(), y.end()) - y.begin());
}

size_t minimumPoint(const std::vector<double>& y) {
  return static_cast<size_t>(std::min_element(y.begin(), y.end()) - y.begin());
}

std::optional<size_t> targetPoint(const std::vector<double>& x, const std::vector<double>& y, double target,
                                  Search direction, double fromX) {
  const long n = static_cast<long>(y.size());
  if (n == 0) return std::nullopt;
  long prev, step;
  if (direction == Search::FromStart) {
    if (y[0] == target) return 0;
    prev = 0;
    step = 1;
  } else {
    // k: the last point at or left of fromX.
    const long k = static_cast<long>(std::upper_bound(x.begin(), x.end(), fromX) - x.begin()) - 1;
    step = direction == Search::Right ? 1 : -1;
    prev = direction == Search::Right || (k >= 0 && x[static_cast<size_t>(k)] == fromX) ? k : k + 1;
    if (prev < 0 || prev >= n) return std::nullopt;
  }
  for (long i = prev + step; i >= 0 && i < n; prev = i, i += step)
    if (reaches(y[static_cast<size_t>(prev)], y[static_cast<size_t>(i)], target)) return static_cast<size_t>(i);
  return std::nullopt;
}

Result<PassBand> findPassBand(const std::vector<double>& x, const std::vector<double>& db, double dropDb) {
  if (db.size() < 2 || db.size() != x.size()) return Failure{kExecutionError, "the trace has too few points"};
  const size_t peak = maximumPoint(db);
  const double level = db[peak] - dropDb;
  std::optional<double> lower, upper;
  for (size_t j = peak; j-- > 0;) {
    if (db[j] <= level) {
      lower = crossing(x[j], db[j], x[j + 1], db[j + 1], level);
      break;
    }
  }
  for (size_t j = peak + 1; j < db.size(); ++j) {
    if (db[j] <= level) {
      upper = crossing(x[j - 1], db[j - 1], x[j], db[j], level);
      break;
    }
  }
  if (!lower || !upper) {
    char text[120];
    std::snprintf(text, sizeof text, "the trace does not fall %g dB below its maximum on the %s of it", dropDb,
                  lower ? "right" : "left");
    return Failure{kExecutionError, text};
  }
  PassBand b;
  b.lower = *lower;
  b.upper = *upper;
  b.bandwidth = b.upper - b.lower;
  b.centre = (b.lower + b.upper) / 2;
  b.q = b.bandwidth > 0 ? b.centre / b.bandwidth : 0;
  b.lossDb = interpolateAt(x, db, b.centre).value_or(db[peak]);
  return b;
}

}  // namespace sim
