#pragma once
// What markers read from a trace: its value at a stimulus between points, its extremes, where it
// crosses a target, and the pass band of a band-pass filter. x holds the points' stimulus values
// in ascending order, y one value per point.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "scpi/result.h"

namespace sim {

// y linearly interpolated at `at`; nothing outside [x.front(), x.back()].
std::optional<double> interpolateAt(const std::vector<double>& x, const std::vector<double>& y, double at);

// The first point of the largest (smallest) value.
size_t maximumPoint(const std::vector<double>& y);
size_t minimumPoint(const std::vector<double>& y);

// TARGet searches: the first point at or past the target value, seen from the left end of the
// trace (FromStart), or from `fromX` to the right or to the left. Reaching the target is a point
// equal to it, or the first point on the other side of it from the point before (in the
// direction of the search). Nothing when the trace never gets there.
enum class Search { FromStart, Right, Left };
std::optional<size_t> targetPoint(const std::vector<double>& x, const std::vector<double>& y, double target,
                                  Search direction, double fromX);

// A band-pass filter's band in a dB-magnitude trace: its edges are where the trace, going out from
// its maximum, first falls dropDb below the maximum on each side (interpolated between points).
struct PassBand {
  double bandwidth = 0, centre = 0, q = 0, lossDb = 0, lower = 0, upper = 0;
};
// -200, saying why, when the trace does not fall that far on one side.
Result<PassBand> findPassBand(const std::vector<double>& x, const std::vector<double>& db, double dropDb);

}  // namespace sim
