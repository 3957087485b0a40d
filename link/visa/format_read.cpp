#include "format_read.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "ascii.h"
#include "format_conversion.h"
#include "format_input.h"
#include "format_read_block.h"

namespace visa {
namespace {

using ascii::isDigit;
using ascii::isSpace;

constexpr int kEnd = ByteSource::kEndOfInput;

bool isHex(int c) { return isDigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Where a text conversion stores its characters, and how many it may store.
struct TextTarget {
  char* dst = nullptr;  // null when discarding
  size_t limit = SIZE_MAX;
  size_t stored = 0;
  bool full() const { return stored >= limit; }
  void put(int c) {
    if (dst) dst[stored] = static_cast<char>(c);
    ++stored;
  }
};

// How a conversion takes a failed wait after part of its field: a word or a number that arrived
// whole before the data stopped still counts; a line or characters that were asked for do not.
enum class Partial : bool { Fails, Counts };

// Reads characters while accept says they belong, up to limit.
template <typename Accept>
ViStatus collect(FormatInput& in, TextTarget& t, Partial partial, Accept accept) {
  while (!t.full()) {
    int c = 0;
    ViStatus s = in.peek(c);
    if (s != VI_SUCCESS) return t.stored > 0 && partial == Partial::Counts ? VI_SUCCESS : s;
    if (c == kEnd || !accept(c)) break;
    in.take(c);
    t.put(c);
  }
  return VI_SUCCESS;
}

bool inSet(const FormatDirective& directive, int c) {
  const char* p = directive.set;
  const char* end = directive.set + directive.setLength;
  const bool negate = p < end && *p == '^';
  if (negate) ++p;
  bool found = false;
  for (; p < end; ++p) {
    // A '-' between two characters is a range; first or last it stands for itself.
    if (p + 2 < end && p[1] == '-') {
      if (c >= static_cast<unsigned char>(p[0]) && c <= static_cast<unsigned char>(p[2])) found = true;
      p += 2;
    } else if (static_cast<unsigned char>(*p) == c) {
      found = true;
    }
  }
  return found != negate;
}

// %s %c %[ %t %T.
ViStatus readText(FormatInput& in, const FormatDirective& directive, Capacity cap, char* dst) {
  const char conv = directive.conversion;
  TextTarget t;
  t.dst = dst;
  if (cap.pointer) t.limit = cap.value - (conv == 'c' ? 0 : 1);  // the NUL takes one
  if (directive.width == CountFrom::Digits && directive.widthValue < t.limit) t.limit = directive.widthValue;
  if (conv == 'c' && t.limit == SIZE_MAX) t.limit = 1;
  ViStatus s = VI_SUCCESS;
  if (conv == 's' && (s = in.skipSpaces()) != VI_SUCCESS) return s;
  switch (conv) {
    case 's': s = collect(in, t, Partial::Counts, [](int c) { return !isSpace(static_cast<unsigned char>(c)); }); break;
    case 'c': s = collect(in, t, Partial::Fails, [](int) { return true; }); break;
    case '[': s = collect(in, t, Partial::Counts, [&](int c) { return inSet(directive, c); }); break;
    default: {
      // %T through the termination character, %t through the message's end; either stops at
      // the end of the message.
      const int stop = conv == 'T' ? in.termChar() : kEnd;
      bool through = false;
      s = collect(in, t, Partial::Fails, [&](int c) {
        if (through) return false;
        through = c == stop;
        return true;
      });
    }
  }
  if (dst && conv != 'c') dst[t.stored] = '\0';  // %c stores characters only, as in C
  if (cap.pointer) *cap.pointer = static_cast<ViInt32>(t.stored);
  if (s != VI_SUCCESS) return s;
  return t.stored == 0 ? kFormatMismatch : VI_SUCCESS;
}

// The characters of one number as the conversion reads it: sign, base prefix, digits, and for
// floating point a fraction and an exponent.
ViStatus collectNumber(FormatInput& in, char conv, size_t width, char (&text)[128], size_t& n) {
  ViStatus s = in.skipSpaces();
  if (s != VI_SUCCESS) return s;
  const bool floating = isFloatConversion(conv);
  int base = conv == 'x' || conv == 'X' ? 16 : conv == 'o' ? 8 : conv == 'i' ? 0 : 10;
  const bool mayHavePrefix = base == 16 || base == 0;
  bool point = false, exponent = false, digits = false;
  TextTarget t;
  t.dst = text;
  t.limit = width < sizeof text - 1 ? width : sizeof text - 1;
  s = collect(in, t, Partial::Counts, [&](int c) {
    const size_t at = t.stored;
    char prev = 0;
    if (at > 0) prev = text[at - 1];
    if ((c == '+' || c == '-') && (at == 0 || (exponent && (prev == 'e' || prev == 'E')))) return true;
    if (floating) {
      if (isDigit(static_cast<unsigned char>(c))) return digits = true;
      if (c == '.' && !point && !exponent) return point = true;
      if ((c == 'e' || c == 'E') && digits && !exponent) return exponent = true;
      return false;
    }
    const bool afterSign = at == 0 || (at == 1 && (prev == '+' || prev == '-'));
    if ((c == 'x' || c == 'X') && mayHavePrefix && prev == '0' &&
        (at == 1 || (at == 2 && (text[0] == '+' || text[0] == '-')))) {
      base = 16;
      return true;
    }
    if (base == 0 && afterSign) base = c == '0' ? 8 : 10;
    if (base == 16 ? isHex(c) : base == 8 ? (c >= '0' && c <= '7') : isDigit(static_cast<unsigned char>(c)))
      return digits = true;
    return false;
  });
  n = t.stored;
  text[n] = '\0';
  if (s != VI_SUCCESS) return s;
  return digits ? VI_SUCCESS : kFormatMismatch;
}

template <typename T>
T clampTo(long long v) {
  if (v < static_cast<long long>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (v > static_cast<long long>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

template <typename T>
T clampUnsigned(unsigned long long v) {
  return v > std::numeric_limits<T>::max() ? std::numeric_limits<T>::max() : static_cast<T>(v);
}

// Stores a number's text at index of the caller's array of the conversion's type.
void storeNumber(const FormatDirective& directive, const char* text, void* array, size_t index) {
  auto put = [&](auto v) { std::memcpy(static_cast<char*>(array) + index * sizeof v, &v, sizeof v); };
  const char conv = directive.conversion;
  if (isFloatConversion(conv)) {
    double v = std::strtod(text, nullptr);
    if (directive.size == SizeModifier::Long) put(v);
    else put(static_cast<float>(v));
    return;
  }
  const int base = conv == 'x' || conv == 'X' ? 16 : conv == 'o' ? 8 : conv == 'i' ? 0 : 10;
  if (conv == 'd' || conv == 'i') {
    long long v = std::strtoll(text, nullptr, base);  // saturates instead of overflowing
    switch (directive.size) {
      case SizeModifier::Short: put(clampTo<short>(v)); break;
      case SizeModifier::Long: put(clampTo<long>(v)); break;
      case SizeModifier::LongLong: put(v); break;
      default: put(clampTo<int>(v));
    }
    return;
  }
  unsigned long long v = std::strtoull(text, nullptr, base);
  switch (directive.size) {
    case SizeModifier::Short: put(clampUnsigned<unsigned short>(v)); break;
    case SizeModifier::Long: put(clampUnsigned<unsigned long>(v)); break;
    case SizeModifier::LongLong: put(v); break;
    default: put(clampUnsigned<unsigned>(v));
  }
}

// A number, or a ',' array of them: elements separated by commas, up to the count.
ViStatus readNumbers(FormatInput& in, const FormatDirective& directive, Capacity cap, void* array) {
  const size_t width = directive.width == CountFrom::Digits ? directive.widthValue : SIZE_MAX;
  const bool isArray = directive.array != CountFrom::None;
  const size_t count = isArray ? cap.value : 1;
  size_t stored = 0;
  ViStatus s = VI_SUCCESS;
  while (stored < count) {
    if (stored > 0) {
      int c = 0;
      if ((s = in.peek(c)) != VI_SUCCESS || c != ',') break;
      in.take(c);
    }
    char text[128];
    size_t n = 0;
    if ((s = collectNumber(in, directive.conversion, width, text, n)) != VI_SUCCESS) break;
    if (array) storeNumber(directive, text, array, stored);
    ++stored;
  }
  if (cap.pointer) *cap.pointer = static_cast<ViInt32>(stored);
  // A '#' array may hold fewer than its capacity; a fixed count must be met.
  if (stored == 0 || (cap.pointer == nullptr && stored < count)) return s == VI_SUCCESS ? kFormatMismatch : s;
  return VI_SUCCESS;
}

bool validRead(const FormatDirective& directive) {
  const char c = directive.conversion;
  const bool numeric = isIntegerConversion(c) || isFloatConversion(c);
  if (directive.array != CountFrom::None && !numeric) return false;
  if (directive.array != CountFrom::None && directive.alternate) return false;  // one count per conversion
  if (directive.numberFormat != 0 && !numeric) return false;
  switch (directive.size) {
    case SizeModifier::None: return true;
    case SizeModifier::Short:
    case SizeModifier::LongLong: return isIntegerConversion(c) || isBlockConversion(c);
    case SizeModifier::Long: return numeric || isBlockConversion(c);
    default: return isBlockConversion(c);
  }
}

ViStatus readConversion(FormatInput& in, const FormatDirective& directive, va_list* args) {
  if (!validRead(directive)) return VI_ERROR_INV_FMT;
  // The count: '#' or ",#" through a pointer argument before the target, or given as digits.
  Capacity cap;
  const bool countArgument = directive.alternate || directive.array == CountFrom::Argument;
  if (countArgument && !directive.suppress) {
    cap.pointer = va_arg(*args, ViInt32*);
    if (cap.pointer == nullptr || *cap.pointer < 0) return VI_ERROR_USER_BUF;
    cap.value = static_cast<size_t>(*cap.pointer);
    if (cap.value == 0 && directive.conversion != 'c' && !isBlockConversion(directive.conversion) &&
        directive.array == CountFrom::None)
      return VI_ERROR_USER_BUF;  // no room for the NUL
  } else if (directive.array == CountFrom::Digits) {
    cap.value = directive.arrayValue;
  } else if (isBlockConversion(directive.conversion) && directive.width == CountFrom::Digits) {
    cap.value = directive.widthValue;
  }
  void* target = nullptr;
  if (!directive.suppress) {
    if (isBlockConversion(directive.conversion) && cap.value == SIZE_MAX) return VI_ERROR_INV_FMT;
    target = va_arg(*args, void*);
    if (target == nullptr) return VI_ERROR_USER_BUF;
  }
  const char c = directive.conversion;
  if (isBlockConversion(c)) return readBlock(in, directive, cap, target);
  if (isIntegerConversion(c) || isFloatConversion(c)) return readNumbers(in, directive, cap, target);
  return readText(in, directive, cap, static_cast<char*>(target));
}

}  // namespace

ViStatus scanFormatted(ByteSource& src, const char* fmt, va_list* args) {
  if (fmt == nullptr) return VI_ERROR_USER_BUF;
  FormatInput in(src);
  for (const char* p = fmt; *p;) {
    if (*p == '%' && p[1] != '%') {
      ++p;
      FormatDirective directive;
      ViStatus s = parseConversion(p, FormatDirection::Read, directive);
      if (s == VI_SUCCESS) s = readConversion(in, directive, args);
      if (s != VI_SUCCESS) return s;
      continue;
    }
    unsigned char literal = '%';
    if (*p == '%') p += 2;
    else literal = takeLiteral(p);
    ViStatus s = VI_SUCCESS;
    if (isSpace(literal)) {
      s = in.skipSpaces();
      if (s != VI_SUCCESS) return s;
      continue;
    }
    int c = 0;
    if ((s = in.peek(c)) != VI_SUCCESS) return s;
    if (c != literal) return kFormatMismatch;
    in.take(c);
  }
  src.dropBlankTail();
  return VI_SUCCESS;
}

}  // namespace visa
