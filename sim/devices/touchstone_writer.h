#pragma once
// Writing Touchstone v1 files: what the analyser exports of a channel, readable by the replay
// (parseTouchstone) and other tools. Real and imaginary parts, frequencies in Hz, against the
// reference impedance; every number in its shortest form that reads back exactly.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/touchstone.h"

namespace sim {

// A .s1p of one reflection (the S-parameter given), or with ports = 2 a .s2p of all four.
std::string writeTouchstone(const std::vector<TouchstonePoint>& points, int ports, SParameter onePortParameter,
                            std::string_view comment);

// Touchstone has no not-a-number nor infinity: the first value the file would hold that is not
// finite, named for an error message ("point 3 (2.5e+09 Hz), S21"; points count from 1), or
// nothing when every value is finite.
std::optional<std::string> firstNonFiniteValue(const std::vector<TouchstonePoint>& points, int ports,
                                               SParameter onePortParameter);

}  // namespace sim
