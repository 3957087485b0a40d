/*
 * Moves XDR items between host values and big-endian bytes. Reads share one position and one
 * sticky failure flag, so a caller may read a whole structure and check ok() once at the end.
 */
#include "rpc/xdr.h"

namespace rpc {

std::uint32_t XdrReader::u32() {
  // at_ never passes the end, so the subtraction cannot wrap.
  if (!ok_ || data_.size() - at_ < 4) {
    ok_ = false;
    return 0;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(data_.data() + at_);
  at_ += 4;
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::uint16_t XdrReader::u16() {
  std::uint32_t v = u32();
  if (v > 0xFFFF) ok_ = false;
  return ok_ ? static_cast<std::uint16_t>(v) : 0;
}

bool XdrReader::boolean() {
  std::uint32_t v = u32();
  if (v > 1) ok_ = false;
  return ok_ && v == 1;
}

std::string XdrReader::opaque(std::size_t maxBytes) {
  const std::uint32_t len = u32();
  // Rounds up to a multiple of four: 5 bytes occupy 8, and 8 stay 8.
  const std::size_t padded = (static_cast<std::size_t>(len) + 3) & ~std::size_t{3};
  // Checked before anything is allocated: the length is the sender's word.
  if (!ok_ || len > maxBytes || data_.size() - at_ < padded) {
    ok_ = false;
    return {};
  }
  std::string bytes(data_.substr(at_, len));
  at_ += padded;
  return bytes;
}

void XdrWriter::u32(std::uint32_t v) {
  const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                         static_cast<char>(v)};
  out_.append(bytes, 4);
}

void XdrWriter::opaque(std::string_view bytes) {
  u32(static_cast<std::uint32_t>(bytes.size()));
  out_ += bytes;
  // The outer % 4 turns a padding of 4 into none: 5 bytes get 3 zeros, 8 get 0.
  out_.append((4 - bytes.size() % 4) % 4, '\0');
}

}  // namespace rpc
