/*
 * Reads values, extremes, target crossings and pass bands from a trace given as parallel x and y
 * vectors. The target and pass-band searches first reduce the trace to its finite points and then
 * walk its segments, placing a crossing by linear interpolation. The extremes skip non-finite
 * values as they go, while interpolateAt() works on the vectors as given.
 */
#include "channel/marker_search.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sim {
namespace {

// Where the segment from (x0, y0) to (x1, y1) takes the value `level`.
double crossing(double x0, double y0, double x1, double y1, double level) {
  // A flat segment would divide by zero; its start is returned instead.
  if (y1 == y0) return x0;
  // From (1, -2) to (2, -4) at level -3 this gives 1 + (-1)(1)/(-2) = 1.5.
  return x0 + (level - y0) * (x1 - x0) / (y1 - y0);
}

// Landing on the target counts; otherwise the values must lie on different sides of it, a value
// equal to the target counting as not below.
bool reaches(double before, double now, double target) { return now == target || (before < target) != (now < target); }

struct Points {
  std::vector<double> x, y;
};

Points finitePoints(const std::vector<double>& x, const std::vector<double>& y) {
  Points p;
  for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
    // Dropping a point makes its neighbours adjacent, so later segments bridge the gap.
    if (!std::isfinite(y[i])) continue;
    p.x.push_back(x[i]);
    p.y.push_back(y[i]);
  }
  return p;
}

template <class Better>
std::optional<double> extremeAt(const std::vector<double>& x, const std::vector<double>& y, Better better) {
  // `better` is strict, so the first of equal extremes stays: for the values 1, 5, 5 the maximum
  // is at the second point.
  std::optional<size_t> best;
  for (size_t i = 0; i < x.size() && i < y.size(); ++i)
    if (std::isfinite(y[i]) && (!best || better(y[i], y[*best]))) best = i;
  if (!best) return std::nullopt;
  return x[*best];
}

// The crossing of the segment from point `from` to point `to`, in the search's direction.
std::optional<double> segmentCrossing(const Points& p, size_t from, size_t to, double target) {
  if (!reaches(p.y[from], p.y[to], target)) return std::nullopt;
  // Returns the point's own x, free of the rounding that interpolation could add.
  if (p.y[to] == target) return p.x[to];
  return crossing(p.x[from], p.y[from], p.x[to], p.y[to], target);
}

}  // namespace

std::optional<double> interpolateAt(const std::vector<double>& x, const std::vector<double>& y, double at) {
  // The negated test also turns away an `at` that is NaN.
  if (x.empty() || y.size() != x.size() || !(at >= x.front() && at <= x.back())) return std::nullopt;
  const size_t hi = static_cast<size_t>(std::lower_bound(x.begin(), x.end(), at) - x.begin());
  // A hit on a point returns its value as it is, without involving the neighbour.
  if (x[hi] == at || hi == 0) return y[hi];
  const size_t lo = hi - 1;
  return y[lo] + (at - x[lo]) * (y[hi] - y[lo]) / (x[hi] - x[lo]);
}

std::optional<double> maximumAt(const std::vector<double>& x, const std::vector<double>& y) {
  return extremeAt(x, y, [](double a, double b) { return a > b; });
}

std::optional<double> minimumAt(const std::vector<double>& x, const std::vector<double>& y) {
  return extremeAt(x, y, [](double a, double b) { return a < b; });
}

std::optional<double> targetCrossing(const std::vector<double>& x, const std::vector<double>& y, double target,
                                     Search direction, double fromX) {
  const Points p = finitePoints(x, y);
  const size_t n = p.x.size();
  if (n == 0) return std::nullopt;
  if (direction == Search::FromStart) {
    if (p.y[0] == target) return p.x[0];
    for (size_t i = 1; i < n; ++i)
      if (const std::optional<double> at = segmentCrossing(p, i - 1, i, target)) return at;
  } else if (direction == Search::Right) {
    for (size_t i = 1; i < n; ++i) {
      if (p.x[i] <= fromX) continue;
      // The segment around fromX may cross at or before it, so the crossing itself is compared
      // too; this lets a marker standing on one crossing move to the next.
      if (const std::optional<double> at = segmentCrossing(p, i - 1, i, target); at && *at > fromX) return at;
    }
  } else {
    // The segments are walked from the right with their ends swapped, so the left point is the one
    // being reached.
    for (size_t i = n - 1; i > 0; --i) {
      if (p.x[i - 1] >= fromX) continue;
      if (const std::optional<double> at = segmentCrossing(p, i, i - 1, target); at && *at < fromX) return at;
    }
  }
  return std::nullopt;
}

Result<PassBand> findPassBand(const std::vector<double>& allX, const std::vector<double>& allDb, double dropDb) {
  const Points finite = finitePoints(allX, allDb);
  const std::vector<double>& x = finite.x;
  const std::vector<double>& db = finite.y;
  if (db.size() < 2) return Failure{kExecutionError, "the trace has too few finite points"};
  const size_t peak = static_cast<size_t>(std::max_element(db.begin(), db.end()) - db.begin());
  const double level = db[peak] - dropDb;
  std::optional<double> lower, upper;
  // Testing before decrementing takes j from peak - 1 down to 0 without unsigned wrap. A peak on
  // the first point leaves `lower` empty.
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
  // When both edges are missing, the message names the left.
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
  // Edges at 0.9 and 1.1 GHz give a bandwidth of 0.2, a centre of 1.0 and a q of 5.
  b.q = b.bandwidth > 0 ? b.centre / b.bandwidth : 0;
  // Read at the band's centre, which need not be the peak, and with the sign the trace has.
  b.lossDb = interpolateAt(x, db, b.centre).value_or(db[peak]);
  return b;
}

}  // namespace sim
