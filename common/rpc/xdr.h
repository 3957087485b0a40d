#pragma once
// XDR (RFC 4506), the part ONC RPC and VXI-11 use: 32-bit integers, booleans, and variable-length
// opaque data and strings, big-endian and padded to a multiple of four bytes. An unsigned short
// travels as a whole word, as RPC's own code sends it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rpc {

// Reads from a buffer it does not own. A read past the end, a boolean other than 0 or 1, an
// unsigned short above 65535, or an opaque longer than its bound makes the reader fail: every
// later read gives 0 and ok() is false.
class XdrReader {
 public:
  explicit XdrReader(std::string_view data) : data_(data) {}
  std::uint32_t u32();
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  std::uint16_t u16();
  bool boolean();
  std::string opaque(std::size_t maxBytes);  // also a string
  bool ok() const { return ok_; }
  bool atEnd() const { return ok_ && at_ == data_.size(); }
  std::string_view rest() const { return ok_ ? data_.substr(at_) : std::string_view(); }

 private:
  std::string_view data_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

class XdrWriter {
 public:
  void u32(std::uint32_t v);
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void u16(std::uint16_t v) { u32(v); }
  void boolean(bool b) { u32(b ? 1 : 0); }
  void opaque(std::string_view bytes);
  void raw(std::string_view bytes) { out_ += bytes; }  // already encoded
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

}  // namespace rpc
