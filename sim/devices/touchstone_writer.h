#pragma once
// Writing Touchstone v1 files: what the analyser exports of a channel, readable by the replay
// (parseTouchstone) and other tools. Real and imaginary parts, frequencies in Hz, against the
// reference impedance; every number in its shortest form that reads back exactly.
#include <string>
#include <string_view>
#include <vector>

#include "devices/touchstone.h"

namespace sim {

// A .s1p of one reflection (the S-parameter given), or with ports = 2 a .s2p of all four.
std::string writeTouchstone(const std::vector<TouchstonePoint>& points, int ports, SParameter onePortParameter,
                            std::string_view comment);

}  // namespace sim
