/*
 * Tracks quoted strings and block headers one character at a time, so that feed() can tell an LF
 * that ends a line from one that is block data. feed() appends a character to the line and then
 * calls scan(), whose state carries over between calls. A block that would pass the line limit is
 * let through only behind an upload header, and its length is then held from a counter shared by
 * all assemblers until the line is cleared or dropped.
 */
#include "instrument/line_assembler.h"

#include <atomic>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "scpi/mnemonic.h"

namespace sim {
namespace {

// Upload bytes being received or waiting to run, over every connection and link.
std::atomic<std::size_t> uploadBytes{0};

}  // namespace

// A failed exchange reloads held, so the limit is tested again against the new total. Comparing
// with what is left, not with held + n, avoids overflow for a huge n.
bool reserveUpload(std::size_t n) {
  std::size_t held = uploadBytes.load();
  do {
    if (n > kMaxUploadBytes - held) return false;
  } while (!uploadBytes.compare_exchange_weak(held, held + n));
  return true;
}

void releaseUpload(std::size_t n) { uploadBytes -= n; }

std::size_t uploadBytesHeld() { return uploadBytes.load(); }

void LineAssembler::clear() {
  line_.clear();
  discarding_ = false;
  quote_ = 0;
  headerState_ = 0;
  blockLeft_ = 0;
  release();
}

// Zeroing reserved_ makes a second call harmless; otherwise the shared counter would be reduced
// twice.
void LineAssembler::release() {
  releaseUpload(reserved_);
  reserved_ = 0;
}

bool LineAssembler::uploadLine() const {
  std::size_t i = 0;
  while (i < line_.size() && static_cast<unsigned char>(line_[i]) <= ' ') ++i;
  if (i < line_.size() && line_[i] == ':') ++i;
  // The header's nodes, upper case, without their numeric suffixes.
  std::vector<std::string> nodes(1);
  for (; i < line_.size() && nodes.size() <= 4; ++i) {
    const unsigned char c = static_cast<unsigned char>(line_[i]);
    if (c == ':') nodes.emplace_back();
    else if (std::isalpha(c) && (nodes.back().empty() || !std::isdigit(static_cast<unsigned char>(line_[i - 1]))))
      nodes.back() += static_cast<char>(std::toupper(c));
    else if (!std::isdigit(c) || nodes.back().empty()) break;
  }
  // The header must be followed by a blank or control character, so a query's ? rules the line
  // out.
  if (i >= line_.size() || static_cast<unsigned char>(line_[i]) > ' ') return false;
  // MMEMory:DATA, and a calibration's error terms: [SENSe<n>:]CORRection:CDATa.
  if (nodes.size() == 2 && matchesMnemonic(nodes[0], "MMEMory") && matchesMnemonic(nodes[1], "DATA")) return true;
  if (nodes.size() == 3 && matchesMnemonic(nodes[0], "SENSe")) nodes.erase(nodes.begin());
  return nodes.size() == 2 && matchesMnemonic(nodes[0], "CORRection") && matchesMnemonic(nodes[1], "CDATa");
}

LineAssembler::Block LineAssembler::scan(char ch) {
  const bool digit = ch >= '0' && ch <= '9';
  if (quote_) {
    if (ch == quote_) quote_ = 0;  // a doubled quote leaves and enters again
    return Block::None;
  }
  switch (headerState_) {
    case 1:
      headerState_ = 0;
      // For #3100, digitsLeft_ is 3, length_ grows 1, 10, 100, and the next 100 bytes are data.
      if (digit && ch != '0') {  // #0 runs to the end of the message: no length to follow
        digitsLeft_ = ch - '0';
        length_ = 0;
        headerState_ = 2;
      }
      return Block::None;
    case 2:
      if (!digit) {
        headerState_ = 0;
        return Block::None;
      }
      length_ = std::min<std::size_t>(length_ * 10 + static_cast<std::size_t>(ch - '0'), std::size_t{1} << 40);
      if (--digitsLeft_ > 0) return Block::None;
      headerState_ = 0;
      // line_ already holds the header, so the sum is the line's size at the block's end.
      // Reserving also raises feed()'s own limit.
      if (line_.size() + length_ > max_) {
        if (!uploadLine()) return Block::TooLong;
        if (length_ > kMaxFileBytes) return Block::FileTooLarge;
        if (!reserveUpload(length_)) return Block::TooLong;
        reserved_ += length_;
      }
      blockLeft_ = length_;
      return Block::Started;
    default:
      if (ch == '\'' || ch == '"') quote_ = ch;
      else if (ch == '#') headerState_ = 1;
      return Block::None;
  }
}

}  // namespace sim
