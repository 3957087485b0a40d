#pragma once
// SCPI has no text for IEEE's non-finite values: an ASCII reply stands them for numbers no
// measurement reaches, which clients test for. Binary formats carry the IEEE value itself.

namespace sim {

inline constexpr double kScpiNotANumber = 9.91e37;
inline constexpr double kScpiInfinity = 9.9e37;

// v itself when it is finite; otherwise the number that stands for it in ASCII.
double asciiStandIn(double v);

}  // namespace sim
