#include "formatted_session.h"

#include <string>

#include "ascii.h"
#include "format_read.h"
#include "session_io.h"

namespace visa {
namespace {

class SessionBytes final : public ByteSource {
 public:
  SessionBytes(Session& s, const Deadline& d) : s_(s), deadline_(d) {}

  ViStatus peek(int& byte) override {
    bool first = true;
    while (s_.buffered() == 0) {
      // A device that answers with empty reads must not hold the scan past its deadline.
      if (!first && deadline_.expired()) return VI_ERROR_TMO;
      first = false;
      ViStatus st = fillReadBuffer(s_, deadline_);
      if (st != VI_SUCCESS) return st;
      if (s_.buffered() == 0 && s_.rxEndsMessage) {
        s_.rxEndsMessage = false;  // an empty message: its END is all there is
        byte = kEndOfInput;
        return VI_SUCCESS;
      }
    }
    byte = s_.rx[s_.rxStart];
    return VI_SUCCESS;
  }

  bool take() override {
    ++s_.rxStart;
    if (s_.buffered() > 0 || !s_.rxEndsMessage) return false;
    s_.rxEndsMessage = false;
    return true;
  }

  unsigned char termChar() const override { return s_.io.termChar; }

  // A socket has no END: a text message there ends at the termination character.
  int endChar() const override { return s_.transport->marksEnd() ? -1 : s_.io.termChar; }

  void dropBlankTail() override {
    const int end = endChar();
    for (size_t i = s_.rxStart; i < s_.rxEnd; ++i) {
      const unsigned char c = s_.rx[i];
      if (!ascii::isSpace(c)) return;
      if (c == end) {
        s_.rxStart = i + 1;
        return;
      }
    }
    if (s_.rxEndsMessage) {
      s_.rxStart = s_.rxEnd;
      s_.rxEndsMessage = false;
    }
  }

 private:
  Session& s_;
  Deadline deadline_;
};

}  // namespace

ViStatus printToSession(Session& s, const char* fmt, FormatArguments& args, const Deadline& deadline) {
  if (fmt == nullptr) return VI_ERROR_USER_BUF;
  std::string message;
  ViStatus st = formatCommand(fmt, args, message);
  if (st != VI_SUCCESS) return st;
  size_t sent = 0;
  if (s.tx.empty()) {
    return writeBytes(s, reinterpret_cast<const unsigned char*>(message.data()), message.size(), s.io.sendEnd, deadline,
                      sent);
  }
  // What viBufWrite left goes first, in the same write; what a failed write did not send of it
  // stays buffered.
  s.tx += message;
  st = writeBytes(s, reinterpret_cast<const unsigned char*>(s.tx.data()), s.tx.size(), s.io.sendEnd, deadline, sent);
  s.tx.erase(0, st == VI_SUCCESS ? s.tx.size() : sent);
  return st;
}

ViStatus scanFromSession(Session& s, const char* fmt, va_list* args, const Deadline& deadline) {
  if (fmt == nullptr) return VI_ERROR_USER_BUF;
  SessionBytes src(s, deadline);
  return scanFormatted(src, fmt, args);
}

}  // namespace visa
