/*
 * Builds a command string from a write format, leaving the formatting of numbers and text to
 * snprintf. formatCommand copies literal text and hands each parsed directive to appendConversion,
 * which checks it, pulls its arguments and appends the result. Arguments are consumed in the order
 * width, precision, array count, value; reading one too many or with the wrong type would misread
 * those after it. Scalars and array elements both become a Number, so appendNumber serves them
 * alike, while block data is copied byte by byte. Output is appended as it is made, so after an
 * error out keeps what came before.
 */
#include "format_write.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "format_block.h"

namespace visa {
namespace {

// A number as the format's conversion takes it.
struct Number {
  // floating selects d; otherwise isUnsigned selects u over s. The members not selected are not
  // printed.
  bool floating = false;
  bool isUnsigned = false;
  std::int64_t s = 0;
  std::uint64_t u = 0;
  double d = 0;
};

template <typename T>
bool appendPrintf(std::string& out, const char* cformat, T value) {
  // The first call only measures. The string then grows by one extra byte for the NUL that
  // snprintf writes, and the last resize removes it.
  int n = std::snprintf(nullptr, 0, cformat, value);
  if (n < 0) return false;
  const size_t at = out.size();
  out.resize(at + static_cast<size_t>(n) + 1);
  std::snprintf(&out[at], static_cast<size_t>(n) + 1, cformat, value);
  out.resize(at + static_cast<size_t>(n));
  return true;
}

// The C conversion for one value: flags, width and precision as given, a length of its own.
class CFormat {
 public:
  // Callers have limited width and precision to kMaxFieldWidth, so the longest prefix is 6 + 5 + 6
  // = 17 characters. With leftAlign, width 8 and precision 2 the text is %-8.2, and with("f")
  // makes it %-8.2f.
  CFormat(const FormatDirective& directive, int width, int precision) {
    text_[n_++] = '%';
    if (directive.leftAlign) text_[n_++] = '-';
    if (directive.plus) text_[n_++] = '+';
    if (directive.space) text_[n_++] = ' ';
    if (directive.alternate) text_[n_++] = '#';
    if (directive.zeroPad) text_[n_++] = '0';
    if (width > 0) n_ += static_cast<size_t>(std::snprintf(text_ + n_, sizeof text_ - n_, "%d", width));
    precisionAt_ = n_;
    if (precision >= 0) n_ += static_cast<size_t>(std::snprintf(text_ + n_, sizeof text_ - n_, ".%d", precision));
    text_[n_] = '\0';
  }
  // Each call overwrites the ending left by the one before, and the returned pointer is valid as
  // long as this object. Without keepPrecision the ending goes where the precision began, so %-8.2
  // becomes %-8lld.
  const char* with(const char* conversion, bool keepPrecision = true) {
    size_t at = keepPrecision ? n_ : precisionAt_;
    std::snprintf(text_ + at, sizeof text_ - at, "%s", conversion);
    return text_;
  }

 private:
  char text_[64];
  size_t n_ = 0;
  size_t precisionAt_ = 0;
};

bool appendNumber(std::string& out, const FormatDirective& directive, int width, int precision, const Number& v) {
  CFormat c(directive, width, precision);
  const double asDouble = v.floating ? v.d : v.isUnsigned ? static_cast<double>(v.u) : static_cast<double>(v.s);
  switch (directive.numberFormat) {
    case '1':
      // Only d and i get here with an integer, as appendConversion refuses the unsigned
      // conversions together with @n.
      if (!v.floating) return appendPrintf(out, c.with("lld", false), static_cast<long long>(v.s));
      // llround needs a result that fits a long long, whose limit is about 9.22e18; larger values,
      // infinities and NaN go to %.0f instead. Halves round away from zero, so 2.5 gives 3.
      if (std::fabs(v.d) < 9.2e18) return appendPrintf(out, c.with("lld", false), std::llround(v.d));
      return appendPrintf(out, c.with(".0f", false), v.d);
    case '2': return appendPrintf(out, c.with("f"), asDouble);
    case '3': return appendPrintf(out, c.with("E"), asDouble);
    default: break;
  }
  const char conv[] = {directive.conversion, '\0'};
  if (v.floating) return appendPrintf(out, c.with(conv), v.d);
  // The value has been widened to 64 bits, so the length is ll whatever size the format gave.
  char lengthAndConv[4] = {'l', 'l', directive.conversion, '\0'};
  if (v.isUnsigned) return appendPrintf(out, c.with(lengthAndConv), static_cast<unsigned long long>(v.u));
  return appendPrintf(out, c.with(lengthAndConv), static_cast<long long>(v.s));
}

// The size of one element of a ',' array, as a C array of that type holds it.
size_t arrayElementSize(const FormatDirective& directive) {
  const bool floating = isFloatConversion(directive.conversion);
  switch (directive.size) {
    case SizeModifier::Short: return sizeof(short);
    // Floats in an array are not promoted to double, so l matters here: %,5f reads floats and
    // %,5lf doubles.
    case SizeModifier::Long: return floating ? sizeof(double) : sizeof(long);
    case SizeModifier::LongLong: return sizeof(long long);
    default: return floating ? sizeof(float) : sizeof(int);
  }
}

Number arrayElement(const FormatDirective& directive, const unsigned char* at) {
  Number v;
  v.floating = isFloatConversion(directive.conversion);
  v.isUnsigned = !v.floating && directive.conversion != 'd' && directive.conversion != 'i';
  auto load = [&](auto sample) {
    decltype(sample) x;
    std::memcpy(&x, at, sizeof x);
    return x;
  };
  if (v.floating) {
    v.d = directive.size == SizeModifier::Long ? load(0.0) : static_cast<double>(load(0.0f));
    return v;
  }
  // The same bytes are loaded both ways, and isUnsigned decides later which is printed. The short
  // bytes FF FF are -1 in s and 65535 in u.
  long long s = 0;
  unsigned long long u = 0;
  switch (directive.size) {
    case SizeModifier::Short:
      s = load(short{});
      u = load(static_cast<unsigned short>(0));
      break;
    case SizeModifier::Long:
      s = load(0L);
      u = load(0UL);
      break;
    case SizeModifier::LongLong:
      s = load(0LL);
      u = load(0ULL);
      break;
    default: s = load(0); u = load(0U);
  }
  v.s = s;
  v.u = u;
  return v;
}

Number scalarArgument(const FormatDirective& directive, FormatArguments& args) {
  Number v;
  v.floating = isFloatConversion(directive.conversion);
  v.isUnsigned = !v.floating && directive.conversion != 'd' && directive.conversion != 'i';
  // A float passed through a variadic call arrives as a double, so no size is needed here.
  if (v.floating) v.d = args.nextDouble();
  else if (v.isUnsigned) v.u = args.nextUnsigned(directive.size);
  else v.s = args.nextSigned(directive.size);
  return v;
}

bool validSize(const FormatDirective& directive) {
  const char c = directive.conversion;
  switch (directive.size) {
    case SizeModifier::None: return true;
    case SizeModifier::Short:
    case SizeModifier::LongLong: return isIntegerConversion(c) || isBlockConversion(c);
    case SizeModifier::Long: return isIntegerConversion(c) || isFloatConversion(c) || isBlockConversion(c);
    // Byte, Float and Double describe block elements only, so %zd and %Zf are refused.
    default: return isBlockConversion(c);
  }
}

// A count from the format or from the argument list; false when an argument's is negative.
bool takeCount(CountFrom from, size_t given, FormatArguments& args, size_t& count) {
  if (from == CountFrom::Digits) {
    count = given;
    return true;
  }
  int n = args.nextCount();
  if (n < 0) return false;
  count = static_cast<size_t>(n);
  return true;
}

ViStatus appendBlock(std::string& out, const FormatDirective& directive, FormatArguments& args) {
  if (directive.precision != CountFrom::None || directive.array != CountFrom::None || directive.numberFormat != 0)
    return VI_ERROR_INV_FMT;
  size_t count = 0;
  if (!takeCount(directive.width, directive.widthValue, args, count)) return VI_ERROR_INV_FMT;
  const size_t elementSize = blockElementSize(directive.size);
  // Tested before multiplying, so that bytes cannot wrap round to a small number.
  if (count > SIZE_MAX / elementSize) return VI_ERROR_INV_FMT;
  const size_t bytes = count * elementSize;
  const void* data = args.nextArray(bytes);
  // A null array is accepted for an empty block; b then writes #10, one length digit and the
  // length 0.
  if (data == nullptr && bytes > 0) return VI_ERROR_USER_BUF;
  if (directive.conversion == 'b') {
    char length[24];
    // Fifty 2-byte elements make 100 bytes, a length of 3 digits, so the header is #3100.
    int digits = std::snprintf(length, sizeof length, "%zu", bytes);
    out.push_back('#');
    out.push_back(static_cast<char>('0' + digits));
    out.append(length, static_cast<size_t>(digits));
  } else if (directive.conversion == 'B') {
    out.append("#0");
  }
  if (bytes > 0) appendElements(out, data, count, elementSize, directive.littleEndian);
  return VI_SUCCESS;
}

ViStatus appendConversion(std::string& out, const FormatDirective& directive, FormatArguments& args) {
  if (!validSize(directive)) return VI_ERROR_INV_FMT;
  if (isBlockConversion(directive.conversion)) return appendBlock(out, directive, args);
  const bool numeric = isIntegerConversion(directive.conversion) || isFloatConversion(directive.conversion);
  if (!numeric && (directive.array != CountFrom::None || directive.numberFormat != 0)) return VI_ERROR_INV_FMT;
  if (directive.numberFormat != 0 && std::strchr("uoxX", directive.conversion) != nullptr) return VI_ERROR_INV_FMT;

  // A copy, because a negative width argument changes the alignment.
  FormatDirective c = directive;
  int width = 0, precision = -1;
  if (directive.width == CountFrom::Digits) width = static_cast<int>(directive.widthValue);  // at most kMaxFormatNumber
  if (directive.width == CountFrom::Argument) {
    int w = args.nextCount();
    if (w < 0) c.leftAlign = true;  // as in C: a negative '*' width aligns left
    // The limit is tested before the sign is flipped, because negating INT_MIN would overflow.
    if (w < -kMaxFieldWidth) return VI_ERROR_INV_FMT;
    width = w < 0 ? -w : w;
  }
  if (directive.precision == CountFrom::Digits) precision = static_cast<int>(directive.precisionValue);
  if (directive.precision == CountFrom::Argument) {
    int p = args.nextCount();
    precision = p < 0 ? -1 : p;  // as in C: a negative precision is none
  }

  // Applied once both sources are merged: digits in the format may reach kMaxFormatNumber, well
  // past this limit.
  if (width > kMaxFieldWidth || precision > kMaxFieldWidth) return VI_ERROR_INV_FMT;

  if (directive.conversion == 's') {
    const char* s = args.nextString();
    if (s == nullptr) return VI_ERROR_USER_BUF;
    // The temporary CFormat lives until the end of the full expression, so its text is still valid
    // inside appendPrintf.
    return appendPrintf(out, CFormat(c, width, precision).with("s"), s) ? VI_SUCCESS : VI_ERROR_INV_FMT;
  }
  if (directive.conversion == 'c') {
    return appendPrintf(out, CFormat(c, width, -1).with("c"), static_cast<int>(args.nextSigned(SizeModifier::None)))
               ? VI_SUCCESS
               : VI_ERROR_INV_FMT;
  }
  if (directive.array == CountFrom::None) {
    return appendNumber(out, c, width, precision, scalarArgument(directive, args)) ? VI_SUCCESS : VI_ERROR_INV_FMT;
  }
  size_t count = 0;
  if (!takeCount(directive.array, directive.arrayValue, args, count)) return VI_ERROR_INV_FMT;
  const size_t elementSize = arrayElementSize(directive);
  if (count > SIZE_MAX / elementSize) return VI_ERROR_INV_FMT;
  const auto* array = static_cast<const unsigned char*>(args.nextArray(count * elementSize));
  if (array == nullptr && count > 0) return VI_ERROR_USER_BUF;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) out.push_back(',');
    // Width, precision and flags apply to each element by itself, not to the list. A failure part
    // way leaves the earlier elements in out.
    if (!appendNumber(out, c, width, precision, arrayElement(directive, array + i * elementSize)))
      return VI_ERROR_INV_FMT;
  }
  return VI_SUCCESS;
}

}  // namespace

// One read per size, no switch: clang-tidy takes va_arg's branches for clones of one another.
std::int64_t VaFormatArguments::nextSigned(SizeModifier size) {
  if (size == SizeModifier::Long) return va_arg(*args_, long);
  if (size == SizeModifier::LongLong) return va_arg(*args_, long long);
  const int v = va_arg(*args_, int);  // h and none: an int, as C passes them
  // With a 16-bit short, 70000 under %hd becomes 70000 - 65536 = 4464.
  return size == SizeModifier::Short ? static_cast<short>(v) : v;
}

std::uint64_t VaFormatArguments::nextUnsigned(SizeModifier size) {
  if (size == SizeModifier::Long) return va_arg(*args_, unsigned long);
  if (size == SizeModifier::LongLong) return va_arg(*args_, unsigned long long);
  const unsigned v = va_arg(*args_, unsigned);
  return size == SizeModifier::Short ? static_cast<unsigned short>(v) : v;
}

ViStatus formatCommand(const char* fmt, FormatArguments& args, std::string& out) {
  if (fmt == nullptr) return VI_ERROR_USER_BUF;
  for (const char* p = fmt; *p;) {
    if (*p != '%') {
      // A decoded escape may be a NUL byte, which push_back keeps as data.
      out.push_back(static_cast<char>(takeLiteral(p)));
      continue;
    }
    ++p;
    // %% is settled here, because parseConversion knows no '%' conversion and would refuse it.
    if (*p == '%') {
      out.push_back('%');
      ++p;
      continue;
    }
    FormatDirective directive;
    ViStatus st = parseConversion(p, FormatDirection::Write, directive);
    if (st == VI_SUCCESS) st = appendConversion(out, directive, args);
    if (st != VI_SUCCESS) return st;
  }
  return VI_SUCCESS;
}

}  // namespace visa
