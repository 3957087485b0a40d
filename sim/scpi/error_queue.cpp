#include "scpi/error_queue.h"

namespace sim {

void ErrorQueue::push(int code, const std::string& detail) {
  std::string text = standardErrorText(code);
  if (!detail.empty()) text += ";" + detail;
  if (entries_.size() < kCapacity) {
    entries_.push_back({code, std::move(text)});
    return;
  }
  // Full: the newest entry gives way to the overflow marker, once.
  if (entries_.back().code != kQueueOverflow) entries_.back() = {kQueueOverflow, standardErrorText(kQueueOverflow)};
}

ErrorEntry ErrorQueue::pop() {
  if (entries_.empty()) return {kNoError, standardErrorText(kNoError)};
  ErrorEntry e = std::move(entries_.front());
  entries_.pop_front();
  return e;
}

std::string formatErrorEntry(const ErrorEntry& e) {
  std::string out = std::to_string(e.code) + ",\"";
  for (char c : e.text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace sim
