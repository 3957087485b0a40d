#include "scpi/error_queue.h"

#include <algorithm>

#include "scpi/printable.h"

namespace sim {

namespace {

// SCPI allows an entry's description 255 characters. The detail quotes what a client sent, which
// may be anything: it is shown as printable ASCII and cut to what fits, a quote counted twice as
// it is sent doubled.
constexpr size_t kMaxDescriptionChars = 255;

std::string description(int code, const std::string& detail) {
  std::string text = standardErrorText(code);
  if (detail.empty()) return text;
  text += ';';  // the standard texts hold no quote
  const size_t limit = kMaxDescriptionChars - text.size();
  for (size_t room = limit;;) {
    const std::string shown = printableAscii(detail, room);
    const size_t sent = shown.size() + static_cast<size_t>(std::count(shown.begin(), shown.end(), '"'));
    if (sent <= limit || room <= 3) return text + shown;
    room -= std::min(room - 3, sent - limit);
  }
}

}  // namespace

void ErrorQueue::push(int code, const std::string& detail, bool verbatim) {
  std::string text =
      verbatim && !detail.empty() ? std::string(standardErrorText(code)) + ";" + detail : description(code, detail);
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
