/*
 * Parses a decimal number and an optional unit suffix with one index moving left to right, and
 * reports the outcome as an enum.
 */
#include "scpi_numeric.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "ascii.h"

namespace sim {
namespace {

struct Suffix {
  const char* text;
  Unit unit;
  double scale;
};

constexpr Suffix kSuffixes[] = {
    {"HZ", Unit::Hertz, 1.0},   {"KHZ", Unit::Hertz, 1e3},           {"MHZ", Unit::Hertz, 1e6},
    {"MAHZ", Unit::Hertz, 1e6}, {"GHZ", Unit::Hertz, 1e9},           {"DBM", Unit::DecibelMilliwatt, 1.0},
};

using ascii::isDigit;

}  // namespace

// value is written only on Ok; after a failure the caller's variable still holds what it held
// before.
NumericResult parseNumeric(std::string_view text, Unit unit, double& value) {
  size_t i = 0;
  auto digits = [&] {
    size_t start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    return i - start;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return NumericResult::NotANumber;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t save = i++;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // For "5E" the index returns to the E, which is then read as an unknown suffix and gives
    // BadSuffix, not NotANumber.
    if (digits() == 0) i = save;  // "E" alone is no exponent; it may start a suffix
  }
  std::string number(text.substr(0, i));
  double v = std::strtod(number.c_str(), nullptr);
  while (i < text.size() && text[i] == ' ') ++i;
  std::string suffix;
  for (; i < text.size(); ++i) suffix += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
  if (!suffix.empty()) {
    bool known = false;
    for (const Suffix& s : kSuffixes) {
      // Both text and unit must match, so "10 dBm" is BadSuffix where Hertz is asked for; "1.5kHz"
      // there gives 1500.
      if (suffix == s.text && s.unit == unit) {
        v *= s.scale;
        known = true;
      }
    }
    if (!known) return NumericResult::BadSuffix;
  }
  // An exponent too large for a double, as in 1e999, ends here as infinity.
  if (!std::isfinite(v)) return NumericResult::NotANumber;
  value = v;
  return NumericResult::Ok;
}

}  // namespace sim
