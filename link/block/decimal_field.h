#pragma once
// The numeric fields of a block header: ASCII digits and nothing else. A sign or a blank would
// make the field a different number than the analyser meant, and a NUL among the digits would
// hide the rest of the field from any C-string reading, so each byte is checked.
#include <cstddef>
#include <cstdint>

namespace block {

// The longest field the header can carry (its digit count is one digit, 1 to 9).
constexpr std::size_t kMaxFieldDigits = 9;

// True, with value set, when bytes[0..count) are 1 to 9 decimal digits. Nine digits fit in 32
// bits, so nothing wraps.
bool parseDigits(const char* bytes, std::size_t count, std::int32_t& value);

}  // namespace block
