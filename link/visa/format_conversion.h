#pragma once
// The format strings of VISA's formatted I/O as both directions read them: backslash escapes in
// the literal text and the conversions,
//   write: %[flags][width][.precision][,count][@n][!ob|!ol][size]conversion
//   read:  %[*][#][width][,count][@n][!ob|!ol][size]conversion   (or %[set])
// Which combinations make sense is each direction's own business.
#include <cstddef>

#include "visa.h"

namespace visa {

enum class FormatDirection : unsigned char { Write, Read };

// Where a width, precision or array count comes from.
enum class CountFrom : unsigned char { None, Digits, Argument };

// The size modifier: C's h, l, ll for numbers; for blocks also b (bytes), z (float), Z (double).
enum class SizeModifier : unsigned char { None, Byte, Short, Long, LongLong, Float, Double };

struct FormatDirective {
  // Write: C's flags. Read: '#' says the count comes through a pointer, '*' suppresses the store.
  bool leftAlign = false, plus = false, space = false, alternate = false, zeroPad = false;
  bool suppress = false;
  CountFrom width = CountFrom::None;
  size_t widthValue = 0;
  CountFrom precision = CountFrom::None;
  size_t precisionValue = 0;
  CountFrom array = CountFrom::None;  // the ',' modifier
  size_t arrayValue = 0;
  char numberFormat = 0;  // '1', '2', '3' for @1 @2 @3 (488.2 NR1, NR2, NR3)
  bool littleEndian = false;
  SizeModifier size = SizeModifier::None;
  char conversion = 0;
  const char* set = nullptr;  // %[...]: the characters between the brackets
  size_t setLength = 0;
};

// The largest width, precision or count written as digits in a format.
constexpr size_t kMaxFormatNumber = 1u << 24;
// The largest field width or precision a write pads to: far beyond any command, short of
// padding that would exhaust memory.
constexpr int kMaxFieldWidth = 65535;

// Reads one conversion from p, which points just past its '%', and steps p past it.
// VI_ERROR_INV_FMT for a conversion that is cut short or malformed, VI_ERROR_NSUP_FMT for a
// conversion letter that does not exist in this direction.
ViStatus parseConversion(const char*& p, FormatDirection direction, FormatDirective& directive);

// One character of a format's literal text at p, a backslash escape decoded (\n \r \t \\ \" \'
// \ooo \xhh); p steps past it. A backslash before anything else stands for itself.
unsigned char takeLiteral(const char*& p);

bool isIntegerConversion(char c);
bool isFloatConversion(char c);
bool isBlockConversion(char c);

}  // namespace visa
