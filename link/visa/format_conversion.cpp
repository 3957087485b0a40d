/*
 * Parses format strings for both directions of formatted I/O, without touching arguments or data.
 * parseConversion resets the directive and fills it from left to right: flags, width, precision
 * when writing, modifiers, size, then the conversion letter or a read set. The helpers step the
 * shared pointer p past what they accept, so each stage starts where the previous one stopped. A
 * character is looked at only once the one before it is known not to be the final NUL.
 */
#include "format_conversion.h"

#include <cstring>

#include "ascii.h"

namespace visa {
namespace {

using ascii::isDigit;

bool isOctal(char c) { return c >= '0' && c <= '7'; }

int hexValue(char c) {
  if (isDigit(static_cast<unsigned char>(c))) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool takeDigits(const char*& p, size_t& value) {
  value = 0;
  while (isDigit(static_cast<unsigned char>(*p))) {
    value = value * 10 + static_cast<size_t>(*p++ - '0');
    // Testing after every digit keeps value far from overflow: 16777216 passes, 16777217 is
    // refused.
    if (value > kMaxFormatNumber) return false;
  }
  return true;
}

// A width, precision or count: digits, or the character that says "from an argument".
bool takeCount(const char*& p, const char* argumentMarks, CountFrom& from, size_t& value) {
  // strchr also finds the terminating NUL, so the end of the format must be ruled out first.
  if (*p != '\0' && std::strchr(argumentMarks, *p) != nullptr) {
    ++p;
    from = CountFrom::Argument;
    return true;
  }
  if (!isDigit(static_cast<unsigned char>(*p))) return false;
  from = CountFrom::Digits;
  return takeDigits(p, value);
}

bool takeSizeModifier(const char*& p, SizeModifier& size) {
  switch (*p) {
    case 'h': size = SizeModifier::Short; break;
    case 'l':
      if (p[1] == 'l') {
        ++p;
        size = SizeModifier::LongLong;
      } else {
        size = SizeModifier::Long;
      }
      break;
    case 'z': size = SizeModifier::Float; break;
    case 'Z': size = SizeModifier::Double; break;
    case 'b':
      // 'b' is a size only in front of a block conversion; alone it is %b itself.
      if (!isBlockConversion(p[1])) return true;
      size = SizeModifier::Byte;
      break;
    default: return true;
  }
  ++p;
  return true;
}

}  // namespace

bool isIntegerConversion(char c) { return c != '\0' && std::strchr("diuoxX", c) != nullptr; }
bool isFloatConversion(char c) { return c != '\0' && std::strchr("feEgG", c) != nullptr; }
bool isBlockConversion(char c) { return c == 'b' || c == 'B' || c == 'y'; }

ViStatus parseConversion(const char*& p, FormatDirection direction, FormatDirective& directive) {
  directive = FormatDirective{};
  const bool write = direction == FormatDirection::Write;
  for (;; ++p) {
    char c = *p;
    if (c == '#') directive.alternate = true;
    else if (!write && c == '*') directive.suppress = true;
    else if (write && c == '-') directive.leftAlign = true;
    else if (write && c == '+') directive.plus = true;
    else if (write && c == ' ') directive.space = true;
    else if (write && c == '0') directive.zeroPad = true;
    else break;
  }
  // When writing, leading zeros have already been taken as flags, so %08d gives zeroPad and a
  // width of 8.
  if ((*p == '*' || isDigit(static_cast<unsigned char>(*p))) &&
      !takeCount(p, write ? "*" : "", directive.width, directive.widthValue))
    return VI_ERROR_INV_FMT;
  if (write && *p == '.') {
    ++p;
    // A '.' with no digits after it leaves a precision of 0, as in C.
    directive.precision = CountFrom::Digits;
    if ((*p == '*' || isDigit(static_cast<unsigned char>(*p))) &&
        !takeCount(p, "*", directive.precision, directive.precisionValue))
      return VI_ERROR_INV_FMT;
  }
  // The VISA modifiers, in any order before the size.
  for (;;) {
    if (*p == ',') {
      ++p;
      // A ',' needs its count right behind it and may appear only once; '#' and '*' both mean an
      // argument.
      if (directive.array != CountFrom::None || !takeCount(p, "#*", directive.array, directive.arrayValue))
        return VI_ERROR_INV_FMT;
    } else if (*p == '@') {
      if (directive.numberFormat != 0 || p[1] < '1' || p[1] > '3') return VI_ERROR_INV_FMT;
      directive.numberFormat = p[1];
      p += 2;
    } else if (*p == '!') {
      if (p[1] != 'o' || (p[2] != 'b' && p[2] != 'l')) return VI_ERROR_INV_FMT;
      directive.littleEndian = p[2] == 'l';
      p += 3;
    } else {
      break;
    }
  }
  if (!takeSizeModifier(p, directive.size)) return VI_ERROR_INV_FMT;
  directive.conversion = *p;
  if (directive.conversion == '\0') return VI_ERROR_INV_FMT;
  ++p;
  if (directive.conversion == '[') {
    if (write) return VI_ERROR_NSUP_FMT;
    // A ']' right after '[' or '[^' belongs to the set, as in C.
    directive.set = p;
    // The '^' stays part of the set: %[^]a] gives the three characters ^]a.
    if (*p == '^') ++p;
    if (*p == ']') ++p;
    while (*p != '\0' && *p != ']') ++p;
    if (*p != ']') return VI_ERROR_INV_FMT;
    directive.setLength = static_cast<size_t>(p - directive.set);
    ++p;
    return VI_SUCCESS;
  }
  const char* known = write ? "diuoxXfeEgGscbBy" : "diuoxXfeEgGscbBytT";
  // The conversion is not NUL here, so strchr cannot match the end of the list. t and T exist only
  // for reading.
  if (std::strchr(known, directive.conversion) == nullptr) return VI_ERROR_NSUP_FMT;
  return VI_SUCCESS;
}

unsigned char takeLiteral(const char*& p) {
  // p must not be at the end of the string. A backslash that ends the format is returned as
  // itself.
  if (*p != '\\' || p[1] == '\0') return static_cast<unsigned char>(*p++);
  const char e = p[1];
  switch (e) {
    case 'n': p += 2; return '\n';
    case 'r': p += 2; return '\r';
    case 't': p += 2; return '\t';
    case '\\':
    case '"':
    case '\'': p += 2; return static_cast<unsigned char>(e);
    default: break;
  }
  if (isOctal(e)) {
    ++p;
    unsigned value = 0;
    // At most three digits are taken: \101 gives 1*64 + 0*8 + 1 = 65, and \777 is 511, cut to 255
    // below.
    for (int i = 0; i < 3 && isOctal(*p); ++i) value = value * 8 + static_cast<unsigned>(*p++ - '0');
    return static_cast<unsigned char>(value);
  }
  if (e == 'x' && hexValue(p[2]) >= 0) {
    p += 2;
    unsigned value = 0;
    // Unlike in C, no more than two digits are taken, so \x41B is the byte 65 followed by a B.
    for (int i = 0; i < 2 && hexValue(*p) >= 0; ++i) value = value * 16 + static_cast<unsigned>(hexValue(*p++));
    return static_cast<unsigned char>(value);
  }
  return static_cast<unsigned char>(*p++);
}

}  // namespace visa
