#pragma once
// The read side of formatted I/O: a VISA read format applied to the bytes of one message.
#include <cstdarg>
#include <cstddef>

#include "visa.h"

namespace visa {

// Where formatted reads take their bytes from: a session (viScanf) or a string (viSScanf).
class ByteSource {
 public:
  static constexpr int kEndOfInput = -1;

  // The next byte without taking it, waiting for it within the operation's deadline; kEndOfInput
  // when there is no more (a string's end, an empty message). Fails with the transport's status.
  virtual ViStatus peek(int& byte) = 0;
  // Takes the peeked byte; true when it came with END.
  virtual bool take() = 0;
  // %T reads through this character (VI_ATTR_TERMCHAR for a session).
  virtual unsigned char termChar() const { return '\n'; }
  // A transport without END (a socket) ends a text message with this character instead; -1 where
  // END marks the end.
  virtual int endChar() const { return -1; }
  // After a scan that matched: what is left of the message, when it is only white space through
  // its end and has already arrived, is dropped, so that the next scan starts on the next message.
  virtual void dropBlankTail() {}

 protected:
  ~ByteSource() = default;
};

// The bytes of a caller's string (viSScanf), to its NUL.
class StringBytes final : public ByteSource {
 public:
  explicit StringBytes(const unsigned char* text) : at_(text) {}
  ViStatus peek(int& byte) override {
    byte = *at_ != 0 ? *at_ : kEndOfInput;
    return VI_SUCCESS;
  }
  bool take() override {
    ++at_;
    return false;
  }

 private:
  const unsigned char* at_;
};

// What a read format returns when the input does not match it (a conversion that finds nothing it
// can take, literal text that differs, the message ending first): the arguments of that conversion
// and all after it are left as they were.
constexpr ViStatus kFormatMismatch = VI_ERROR_INV_FMT;

// Applies fmt to the source, storing through the pointers in args. Conversions: %d %i %u %o %x
// %X (h, l, ll), %f %e %E %g %G (l: double), %s, %c, %[set], %t (through the message's end), %T
// (through the termination character), blocks %b/%B (either 488.2 form) and %y (raw); ','
// arrays of numbers; '*' discards; a width or '#' with a count argument (in: capacity, out: what
// was stored) bounds what is stored. The message ends at END; no byte after it is waited for.
ViStatus scanFormatted(ByteSource& src, const char* fmt, va_list* args);

}  // namespace visa
