#pragma once
// Received bytes cut into program lines, the same for a raw-socket connection and a VXI-11 link:
// a line ends at its LF (or, on VXI-11, at END); a line that grows past the limit is dropped up
// to its LF instead of being buffered, and reported once.
#include <cstddef>
#include <string>
#include <string_view>

namespace sim {

class LineAssembler {
 public:
  explicit LineAssembler(std::size_t maxLineBytes) : max_(maxLineBytes) {}

  // onLine(std::string) gets each complete line without its LF; onOverlong() is told when a
  // line is dropped for its length.
  template <typename OnLine, typename OnOverlong>
  void feed(std::string_view bytes, OnLine&& onLine, OnOverlong&& onOverlong) {
    for (char ch : bytes) {
      if (ch == '\n') {
        if (!discarding_) onLine(std::move(line_));
        line_.clear();
        discarding_ = false;
      } else if (discarding_) {
        continue;
      } else if (line_.size() >= max_) {
        onOverlong();
        line_.clear();
        line_.shrink_to_fit();
        discarding_ = true;
      } else {
        line_ += ch;
      }
    }
  }

  // The message ended without an LF (VXI-11's END): what there is of a line is a line.
  template <typename OnLine>
  void endMessage(OnLine&& onLine) {
    if (!line_.empty() && !discarding_) onLine(std::move(line_));
    clear();
  }

  void clear() {
    line_.clear();
    discarding_ = false;
  }

 private:
  std::size_t max_;
  std::string line_;
  bool discarding_ = false;
};

}  // namespace sim
