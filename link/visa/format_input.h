#pragma once
// What the read side's conversions share: the source read as one message, and where a
// conversion's count comes from.
#include <cstddef>
#include <cstdint>

#include "ascii.h"
#include "format_read.h"
#include "visa.h"

namespace visa {

// The source as one message: once a byte with END (or, on a transport without END, the end
// character in text) has been taken, the input has ended and nothing more is waited for.
class FormatInput {
 public:
  explicit FormatInput(ByteSource& src) : src_(src), endChar_(src.endChar()) {}
  ViStatus peek(int& c) {
    if (ended_) {
      c = ByteSource::kEndOfInput;
      return VI_SUCCESS;
    }
    return src_.peek(c);
  }
  // text: the end character of a transport without END ends the message here; in block data
  // it is just a byte.
  void take(int c, bool text = true) {
    lastEnded_ = src_.take() || (text && c == endChar_);
    if (lastEnded_) ended_ = true;
  }
  bool lastEndedMessage() const { return lastEnded_; }
  ViStatus skipSpaces() {
    for (;;) {
      int c = 0;
      ViStatus s = peek(c);
      if (s != VI_SUCCESS) return s;
      if (c == ByteSource::kEndOfInput || !ascii::isSpace(static_cast<unsigned char>(c))) return VI_SUCCESS;
      take(c);
    }
  }
  unsigned char termChar() const { return src_.termChar(); }

 private:
  ByteSource& src_;
  int endChar_;
  bool ended_ = false;
  bool lastEnded_ = false;
};

// The count of a conversion: from the width, or through a '#' pointer (in: capacity, out: what
// was stored); unbounded when neither is given.
struct Capacity {
  ViInt32* pointer = nullptr;
  size_t value = SIZE_MAX;
};

}  // namespace visa
