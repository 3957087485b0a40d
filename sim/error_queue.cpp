/*
 * Keeps errors in a bounded first-in, first-out queue and turns them into reply text. push joins
 * the standard text of a code with an optional detail, pop hands out the oldest entry, and
 * formatErrorEntry renders it. Popping an empty queue is no failure: it yields the entry for code
 * 0.
 */
#include "error_queue.h"

namespace sim {

const char* standardErrorText(int code) {
  switch (code) {
    case kNoError: return "No error";
    case kCommandError: return "Command error";
    case kSyntaxError: return "Syntax error";
    case kDataTypeError: return "Data type error";
    case kParameterNotAllowed: return "Parameter not allowed";
    case kMissingParameter: return "Missing parameter";
    case kUndefinedHeader: return "Undefined header";
    case kHeaderSuffixOutOfRange: return "Header suffix out of range";
    case kInvalidSuffix: return "Invalid suffix";
    case kInvalidCharacterData: return "Invalid character data";
    case kInvalidStringData: return "Invalid string data";
    case kInitIgnored: return "Init ignored";
    case kSettingsConflict: return "Settings conflict";
    case kDataOutOfRange: return "Data out of range";
    case kIllegalParameterValue: return "Illegal parameter value";
    case kQueueOverflow: return "Queue overflow";
    case kInputBufferOverrun: return "Input buffer overrun";
    case kQueryInterrupted: return "Query INTERRUPTED";
    default: return "Unknown error";
  }
}

void ErrorQueue::push(int code, const std::string& detail) {
  std::string text = standardErrorText(code);
  if (!detail.empty()) text += ";" + detail;
  // With ten entries waiting, an eleventh push overwrites the tenth with the marker and a twelfth
  // changes nothing. Once a pop makes room, new errors are appended behind the marker.
  if (entries_.size() < kCapacity) {
    entries_.push_back({code, std::move(text)});
    return;
  }
  // Full: the newest entry gives way to the overflow marker, once.
  if (entries_.back().code != kQueueOverflow) entries_.back() = {kQueueOverflow, standardErrorText(kQueueOverflow)};
}

ErrorEntry ErrorQueue::pop() {
  if (entries_.empty()) return {kNoError, standardErrorText(kNoError)};
  // The entry is moved out first because pop_front destroys the element.
  ErrorEntry e = std::move(entries_.front());
  entries_.pop_front();
  return e;
}

std::string formatErrorEntry(const ErrorEntry& e) { return std::to_string(e.code) + ",\"" + e.text + "\""; }

}  // namespace sim
