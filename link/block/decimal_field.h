#pragma once
// The decimal reading used on block headers: white space, one optional sign, digits, in 32 bits
// that wrap. Kept separate so the wrap-around rule is tested on its own.
#include <cstdint>

namespace block {

std::int32_t parseDecimal(const char* text);

// True when text is one or more decimal digits and nothing else.
bool isAllDigits(const char* text);

}  // namespace block
