#pragma once
// Numeric program data: a decimal number with an optional SI-prefixed unit (100.000000MHz, 12GHz,
// 10kHz, 1e4, -10 dBm).
#include <string_view>

namespace sim {

enum class Unit { None, Hertz, DecibelMilliwatt };

enum class NumericResult { Ok, NotANumber, BadSuffix };

// Parses text as a number in the given unit; a missing unit means the base unit.
NumericResult parseNumeric(std::string_view text, Unit unit, double& value);

}  // namespace sim
