#pragma once
// The SCPI error/event queue: oldest entry first, bounded, with -350 marking an overflow.
#include <cstddef>
#include <deque>
#include <string>

#include "scpi/error_codes.h"

namespace sim {

struct ErrorEntry {
  int code;
  std::string text;
};

class ErrorQueue {
 public:
  static constexpr size_t kCapacity = 10;

  // detail, if given, follows the standard text after a semicolon, as analysers do. It is shown as
  // printable ASCII and cut so that the description has at most 255 characters, as SCPI allows;
  // unless verbatim (a misbehaving analyser simulated on purpose).
  void push(int code, const std::string& detail = {}, bool verbatim = false);
  ErrorEntry pop();  // 0,"No error" when empty
  size_t count() const { return entries_.size(); }
  void clear() { entries_.clear(); }

 private:
  std::deque<ErrorEntry> entries_;
};

// The reply text of one entry: <code>,"<text>", the text as a SCPI string (a quote inside it is
// doubled), so that every entry parses whatever detail it carries.
std::string formatErrorEntry(const ErrorEntry& e);

}  // namespace sim
