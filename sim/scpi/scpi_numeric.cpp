/*
 * Turns one numeric parameter into a double in the base unit the caller names, or into a Failure
 * carrying the whole text. Text starting with # goes to the radix parser. Other text is walked by
 * a single index through sign, mantissa, exponent, spaces and suffix, and the suffix must match
 * both a table entry and the unit.
 */
#include "scpi/scpi_numeric.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "ascii.h"

namespace sim {
namespace {

using ascii::isDigit;

struct Suffix {
  const char* text;
  Unit unit;
  double scale;
};

constexpr Suffix kSuffixes[] = {
    {"HZ", Unit::Hertz, 1.0},   {"KHZ", Unit::Hertz, 1e3},   {"MHZ", Unit::Hertz, 1e6},
    {"MAHZ", Unit::Hertz, 1e6}, {"GHZ", Unit::Hertz, 1e9},   {"DBM", Unit::DecibelMilliwatt, 1.0},
    {"S", Unit::Second, 1.0},   {"MS", Unit::Second, 1e-3},  {"US", Unit::Second, 1e-6},
    {"NS", Unit::Second, 1e-9}, {"PS", Unit::Second, 1e-12},
};

Failure notANumber(std::string_view text) { return {kDataTypeError, std::string(text)}; }

// #H1F, #Q17, #B11111: a whole number in base 16, 8 or 2, at most 32 bits.
Result<double> parseNonDecimal(std::string_view text) {
  if (text.size() < 3) return notANumber(text);
  const char base = static_cast<char>(std::toupper(static_cast<unsigned char>(text[1])));
  const int radix = base == 'H' ? 16 : base == 'Q' ? 8 : base == 'B' ? 2 : 0;
  if (radix == 0) return notANumber(text);
  unsigned long long v = 0;
  for (char c : text.substr(2)) {
    const int d = isDigit(c) ? c - '0'
                  : std::isxdigit(static_cast<unsigned char>(c))
                      ? std::toupper(static_cast<unsigned char>(c)) - 'A' + 10
                      : 99;
    // The 99 given to a non-digit exceeds each radix, so one test refuses stray characters and
    // digits too big for the base, such as the 8 in #Q8.
    if (d >= radix) return notANumber(text);
    v = v * static_cast<unsigned>(radix) + static_cast<unsigned>(d);
    // Tested after each digit, so v is at most 32 bits wide before the next step and cannot wrap,
    // however long the text.
    if (v > 0xFFFFFFFFull) return notANumber(text);
  }
  return static_cast<double>(v);
}

}  // namespace

Result<double> parseNumeric(std::string_view text, Unit unit) {
  if (!text.empty() && text[0] == '#') return unit == Unit::None ? parseNonDecimal(text) : notANumber(text);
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
  // "5." and ".5" both have a mantissa digit and pass; "+" or "." alone does not.
  if (mantissa == 0) return notANumber(text);
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t save = i++;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) i = save;  // "E" alone is no exponent; it may start a suffix
  }
  // strtod gets only the characters scanned above, so "inf", "nan" and C hexadecimal never reach
  // it.
  std::string number(text.substr(0, i));
  double v = std::strtod(number.c_str(), nullptr);
  while (i < text.size() && text[i] == ' ') ++i;
  std::string suffix;
  for (; i < text.size(); ++i) suffix += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
  if (!suffix.empty()) {
    bool known = false;
    for (const Suffix& s : kSuffixes) {
      if (suffix == s.text && s.unit == unit) {
        v *= s.scale;
        known = true;
      }
    }
    // No table entry has Unit::None, so a unitless parameter refuses any suffix.
    if (!known) return Failure{kInvalidSuffix, std::string(text)};
  }
  // Catches overflow from the exponent or the scale: 1e999 becomes infinity in strtod.
  if (!std::isfinite(v)) return notANumber(text);
  return v;
}

}  // namespace sim
