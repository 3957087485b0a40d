#pragma once
// The SCPI error/event queue: oldest entry first, bounded, with -350 marking an overflow.
#include <cstddef>
#include <deque>
#include <string>

namespace sim {

// Standard SCPI error numbers used by the simulator.
enum ErrorCode : int {
  kNoError = 0,
  kCommandError = -100,
  kSyntaxError = -102,
  kDataTypeError = -104,
  kParameterNotAllowed = -108,
  kMissingParameter = -109,
  kUndefinedHeader = -113,
  kHeaderSuffixOutOfRange = -114,
  kInvalidSuffix = -131,
  kInvalidCharacterData = -141,
  kInvalidStringData = -151,
  kInitIgnored = -213,
  kSettingsConflict = -221,
  kDataOutOfRange = -222,
  kIllegalParameterValue = -224,
  kQueueOverflow = -350,
  kInputBufferOverrun = -363,
  kQueryInterrupted = -410,
};

const char* standardErrorText(int code);

struct ErrorEntry {
  int code;
  std::string text;
};

class ErrorQueue {
 public:
  static constexpr size_t kCapacity = 10;

  // detail, if given, follows the standard text after a semicolon, as analysers do.
  void push(int code, const std::string& detail = {});
  ErrorEntry pop();  // 0,"No error" when empty
  size_t count() const { return entries_.size(); }
  void clear() { entries_.clear(); }

 private:
  std::deque<ErrorEntry> entries_;
};

// The reply text of one entry: <code>,"<text>"
std::string formatErrorEntry(const ErrorEntry& e);

}  // namespace sim
