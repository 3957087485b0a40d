#pragma once
// What markers read from a trace: its value at a stimulus between points, its extremes, where it
// crosses a target, and the pass band of a band-pass filter. x holds the points' stimulus values
// in ascending order, y one value per point. Searches leave out points whose value is not finite
// (a correction can make them): the trace is what its finite points draw.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "scpi/result.h"

namespace sim {

// y linearly interpolated at `at`; nothing outside [x.front(), x.back()].
std::optional<double> interpolateAt(const std::vector<double>& x, const std::vector<double>& y, double at);

// The stimulus of the first largest (smallest) value; nothing when no value is finite.
std::optional<double> maximumAt(const std::vector<double>& x, const std::vector<double>& y);
std::optional<double> minimumAt(const std::vector<double>& x, const std::vector<double>& y);

// TARGet searches: where the trace, a straight line between each two points, first takes the
// target value, seen from its left end (FromStart), or beyond `fromX` to the right or to the left
// (a marker on a crossing finds the next one). The crossing lies between points, as analysers
// show it; a point equal to the target is its own crossing. Nothing when the trace never gets
// there.
enum class Search { FromStart, Right, Left };
std::optional<double> targetCrossing(const std::vector<double>& x, const std::vector<double>& y, double target,
                                     Search direction, double fromX);

// A band-pass filter's band in a dB-magnitude trace: its edges are where the trace, going out from
// its maximum, first falls dropDb below the maximum on each side (interpolated between points).
struct PassBand {
  double bandwidth = 0, centre = 0, q = 0, lossDb = 0, lower = 0, upper = 0;
};
// -200, saying why, when the trace does not fall that far on one side.
Result<PassBand> findPassBand(const std::vector<double>& x, const std::vector<double>& db, double dropDb);

}  // namespace sim
