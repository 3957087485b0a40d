#pragma once
// Received bytes cut into program lines, the same for a raw-socket connection and a VXI-11 link:
// a line ends at its LF (or, on VXI-11, at END); a line that grows past the limit is dropped up
// to its LF instead of being buffered, and reported once.
//
// A definite-length block (#<digits><length><bytes>) is data: an LF inside it does not end the
// line. A line that uploads a file (MMEMory:DATA, first in its line) or a calibration's error
// terms (SENSe:CORRection:CDATa, likewise) may carry a block as large as a file of the store
// beyond the limit; all such blocks being received at once share
// kMaxUploadBytes, so that uploads cannot grow the simulator without bound.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "storage/file_store.h"

namespace sim {

constexpr std::size_t kMaxUploadBytes = 80 * 1024 * 1024;  // four files of the largest size

// The shared allowance of kMaxUploadBytes: a block being received holds its length of it, and so
// does a line that carries one while it waits to run (Conversation), so that lines queued behind a
// waiting command cannot hold more than the allowance either. False, and nothing held, when the
// allowance has not that much left.
bool reserveUpload(std::size_t n);
void releaseUpload(std::size_t n);
std::size_t uploadBytesHeld();

class LineAssembler {
 public:
  explicit LineAssembler(std::size_t maxLineBytes) : max_(maxLineBytes) {}
  ~LineAssembler() { release(); }
  LineAssembler(const LineAssembler&) = delete;
  LineAssembler& operator=(const LineAssembler&) = delete;

  // onLine(std::string) gets each complete line without its LF; onOverlong() is told when a
  // line is dropped for its length, onFileTooLarge(bytes) when an upload's block is larger than
  // a file may be (the line is dropped too).
  template <typename OnLine, typename OnOverlong>
  void feed(std::string_view bytes, OnLine&& onLine, OnOverlong&& onOverlong) {
    feed(bytes, onLine, onOverlong, [&](std::size_t) { onOverlong(); });
  }
  template <typename OnLine, typename OnOverlong, typename OnFileTooLarge>
  void feed(std::string_view bytes, OnLine&& onLine, OnOverlong&& onOverlong, OnFileTooLarge&& onFileTooLarge) {
    for (std::size_t i = 0; i < bytes.size();) {
      if (blockLeft_ > 0) {  // block data, LF and all
        const std::size_t n = std::min(blockLeft_, bytes.size() - i);
        if (!discarding_) line_.append(bytes.data() + i, n);
        blockLeft_ -= n;
        i += n;
        continue;
      }
      const char ch = bytes[i++];
      if (ch == '\n') {
        // The block's allowance goes before the line does, for the queue to take it up.
        std::string done = std::move(line_);
        const bool whole = !discarding_;
        clear();
        if (whole) onLine(std::move(done));
      } else if (discarding_) {
        continue;
      } else if (line_.size() >= max_ + reserved_) {
        dropLine(onOverlong);
      } else {
        line_ += ch;
        const Block b = scan(ch);
        if (b == Block::TooLong) dropLine(onOverlong);
        if (b == Block::FileTooLarge) {
          const std::size_t blockBytes = length_;
          auto tooLarge = [&] { onFileTooLarge(blockBytes); };
          dropLine(tooLarge);
        }
      }
    }
  }

  // The message ended without an LF (VXI-11's END): what there is of a line is a line.
  template <typename OnLine>
  void endMessage(OnLine&& onLine) {
    std::string done = std::move(line_);
    const bool whole = !done.empty() && !discarding_;
    clear();
    if (whole) onLine(std::move(done));
  }

  void clear();

 private:
  enum class Block { None, Started, TooLong, FileTooLarge };
  // Follows strings and block headers; a block header just completed starts its data.
  Block scan(char ch);
  // The line so far begins with a header whose block may pass the line limit.
  bool uploadLine() const;
  void release();
  template <typename OnOverlong>
  void dropLine(OnOverlong& onOverlong) {
    onOverlong();
    line_.clear();
    line_.shrink_to_fit();
    discarding_ = true;
    blockLeft_ = 0;
    release();
  }

  std::size_t max_;
  std::string line_;
  bool discarding_ = false;
  char quote_ = 0;       // inside a string that began with this quote
  int headerState_ = 0;  // 1: after '#'; 2: reading the length's digits
  int digitsLeft_ = 0;
  std::size_t length_ = 0;
  std::size_t blockLeft_ = 0;  // block bytes still to come
  std::size_t reserved_ = 0;   // of the shared upload allowance
};

}  // namespace sim
