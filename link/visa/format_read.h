#pragma once
// The read side of formatted I/O: a VISA read format applied to the bytes of a session.
#include <cstdarg>
#include <cstddef>

#include "visa.h"

namespace visa {

// Where formatted reads take their bytes from. peek waits (within the operation's deadline)
// for the next byte and fails with the transport's status; take consumes the peeked byte.
// Bytes that are only peeked stay for the next read.
class ByteSource {
 public:
  virtual ViStatus peek(unsigned char& byte) = 0;
  virtual void take() = 0;

 protected:
  ~ByteSource() = default;
};

// Applies fmt to the source. Conversions: %T and %t (a line, through its line feed), %s, %d/%i
// (with l), %f/%e/%g (with l for double), %c, and literal text; '*' discards, a field width or '#'
// with a count argument bounds what is stored. Others: VI_ERROR_NSUP_FMT.
ViStatus scanFormatted(ByteSource& src, const char* fmt, va_list* args);

}  // namespace visa
