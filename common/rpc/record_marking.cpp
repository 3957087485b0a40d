/*
 * Cuts a byte stream into records and frames outgoing ones. feed keeps its place between calls, so
 * headers and fragments may arrive in pieces of any size. After Complete, call takeRecord before
 * feeding the unconsumed rest, or the next record is appended to this one.
 */
#include "rpc/record_marking.h"

#include <algorithm>
#include <cstdint>

namespace rpc {

RecordReader::State RecordReader::feed(const char* data, std::size_t n, std::size_t& consumed) {
  consumed = 0;
  while (consumed < n) {
    if (fragmentLeft_ == 0 && headerHave_ < 4) {
      header_[headerHave_++] = static_cast<unsigned char>(data[consumed++]);
      if (headerHave_ < 4) continue;
      const std::uint32_t word = (std::uint32_t{header_[0]} << 24) | (std::uint32_t{header_[1]} << 16) |
                                 (std::uint32_t{header_[2]} << 8) | header_[3];
      last_ = (word & 0x80000000u) != 0;
      fragmentLeft_ = word & 0x7FFFFFFFu;
      // record_ never grows past max_, so this subtraction cannot wrap, whereas a sum might.
      if (fragmentLeft_ > max_ - record_.size()) return State::TooLarge;
      record_.reserve(record_.size() + fragmentLeft_);
    }
    const std::size_t take = std::min(fragmentLeft_, n - consumed);
    record_.append(data + consumed, take);
    consumed += take;
    fragmentLeft_ -= take;
    if (fragmentLeft_ == 0) {
      headerHave_ = 0;
      if (last_) return State::Complete;
    }
  }
  return State::NeedMore;
}

std::string RecordReader::takeRecord() {
  std::string r = std::move(record_);
  record_ = std::string();
  return r;
}

std::string frameRecord(std::string_view record) {
  // A 5-byte record gets the header 80 00 00 05; the length must fit in 31 bits.
  const auto len = static_cast<std::uint32_t>(record.size()) | 0x80000000u;
  std::string out;
  out.reserve(4 + record.size());
  out += static_cast<char>(len >> 24);
  out += static_cast<char>(len >> 16);
  out += static_cast<char>(len >> 8);
  out += static_cast<char>(len);
  out += record;
  return out;
}

}  // namespace rpc
