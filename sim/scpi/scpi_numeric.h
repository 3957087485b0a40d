#pragma once
// Numeric program data: a decimal number with an optional SI-prefixed unit (100.000000MHz, 12GHz,
// 10kHz, 1e4, -10 dBm, 20ms), or a unitless whole number in hexadecimal, octal or binary (#H20,
// #Q40, #B100000), as register masks are often written.
#include <string_view>

#include "scpi/result.h"

namespace sim {

enum class Unit { None, Hertz, DecibelMilliwatt, Second };

// Parses text as a number in the given unit; a missing unit means the base unit. -131 for a
// suffix of another unit or none at all, -104 for what is no number.
Result<double> parseNumeric(std::string_view text, Unit unit);

}  // namespace sim
