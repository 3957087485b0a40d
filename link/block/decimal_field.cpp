/*
 * Turns a run of ASCII digits into a number, leaving the caller's value untouched unless every
 * byte is a digit.
 */
#include "decimal_field.h"

#include "ascii.h"

namespace block {

bool parseDigits(const char* bytes, std::size_t count, std::int32_t& value) {
  if (count == 0 || count > kMaxFieldDigits) return false;
  std::int32_t v = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!ascii::isDigit(bytes[i])) return false;
    v = v * 10 + (bytes[i] - '0');
  }
  value = v;
  return true;
}

}  // namespace block
