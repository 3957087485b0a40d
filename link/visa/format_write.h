#pragma once
// The write side of formatted I/O: a VISA write format with its arguments becomes one message.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "format_conversion.h"
#include "visa.h"

namespace visa {

// Where a write format's arguments come from, one at a time, in the format's order: a C
// argument list for the API, anything that can answer safely for a fuzz target.
class FormatArguments {
 public:
  // An integer argument of the size the modifier names (h and none: an int, as C passes them).
  virtual std::int64_t nextSigned(SizeModifier size) = 0;
  virtual std::uint64_t nextUnsigned(SizeModifier size) = 0;
  virtual double nextDouble() = 0;
  virtual const char* nextString() = 0;
  // A '*' width or precision, or the element count of an array or a block.
  virtual int nextCount() = 0;
  // An array of at least bytes bytes.
  virtual const void* nextArray(size_t bytes) = 0;

 protected:
  ~FormatArguments() = default;
};

// The arguments of a C caller. A pointer to the list, so that viQueryf goes on with the same list
// for its read format.
class VaFormatArguments final : public FormatArguments {
 public:
  explicit VaFormatArguments(va_list* args) : args_(args) {}
  std::int64_t nextSigned(SizeModifier size) override;
  std::uint64_t nextUnsigned(SizeModifier size) override;
  double nextDouble() override { return va_arg(*args_, double); }
  const char* nextString() override { return va_arg(*args_, const char*); }
  int nextCount() override { return va_arg(*args_, int); }
  const void* nextArray(size_t) override { return va_arg(*args_, const void*); }

 private:
  va_list* args_;
};

// Appends the formatted message to out. Conversions: %d %i %u %o %x %X (h, l, ll), %f %e %E %g %G,
// %s, %c, %%, with C's flags, width and precision ('*' forms too); ',' arrays of numbers (%,5d,
// %,#d with the count as an argument); @1 @2 @3; blocks %b (definite length), %B (indefinite),
// %y (raw), their count an argument before the array unless the width gives it. Backslash
// escapes in the literal text. VI_ERROR_NSUP_FMT for a conversion that does not exist,
// VI_ERROR_INV_FMT for one that is malformed or has modifiers that do not apply to it,
// VI_ERROR_USER_BUF for a null string or array.
ViStatus formatCommand(const char* fmt, FormatArguments& args, std::string& out);

}  // namespace visa
