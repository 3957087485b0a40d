/*
 * Encodes trace values as text or as packed binary, and frames the binary form with its length.
 * encodeReply() goes through encodeUnit(), which calls encodeValues() and adds the block header to
 * binary data only; the line end comes last, outside the counted payload.
 */
#include "block_encoding.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace sim {
namespace {

template <typename Bits>
void appendBits(std::string& out, Bits bits, bool swapped) {
  constexpr int n = sizeof(Bits);
  for (int i = 0; i < n; ++i) {
    // Shifting makes the result independent of the host's byte order: 1.0 as a 32-bit float,
    // 0x3F800000, goes out as 3F 80 00 00, or swapped as 00 00 80 3F.
    int shift = swapped ? 8 * i : 8 * (n - 1 - i);  // swapped: least significant byte first
    out += static_cast<char>((bits >> shift) & 0xFF);
  }
}

}  // namespace

std::string encodeValues(const std::vector<double>& values, DataFormat format, bool swapped) {
  std::string out;
  if (format == DataFormat::Ascii) {
    char text[32];
    for (size_t i = 0; i < values.size(); ++i) {
      std::snprintf(text, sizeof text, "%s%.10E", i ? "," : "", values[i]);
      out += text;
    }
    return out;
  }
  out.reserve(values.size() * (format == DataFormat::Real64 ? 8 : 4));
  for (double v : values) {
    if (format == DataFormat::Real64) {
      std::uint64_t bits;
      // memcpy takes the bit pattern as it is; a cast would convert the value to an integer
      // instead.
      std::memcpy(&bits, &v, sizeof bits);
      appendBits(out, bits, swapped);
    } else {
      float f = static_cast<float>(v);
      std::uint32_t bits;
      std::memcpy(&bits, &f, sizeof bits);
      appendBits(out, bits, swapped);
    }
  }
  return out;
}

namespace {

std::string definiteBlock(const std::string& payload) {
  std::string length = std::to_string(payload.size());
  // A payload of 804 bytes starts with "#3804". The first digit counts the digits of the length,
  // so the length may have nine at most.
  return "#" + std::to_string(length.size()) + length + payload;
}

}  // namespace

std::string wrapDefiniteBlock(const std::string& payload) { return definiteBlock(payload) + "\n"; }

std::string encodeReply(const std::vector<double>& values, DataFormat format, bool swapped) {
  return encodeUnit(DataReply{values, 1, format, swapped}) + "\n";
}

std::string encodeUnit(const DataReply& d) {
  std::string payload = encodeValues(d.values, d.format, d.swapped);
  return d.format == DataFormat::Ascii ? payload : definiteBlock(payload);
}

size_t estimatedUnitBytes(size_t values, DataFormat format) {
  // For 201 values this gives 1620 bytes as Real64, 816 as Real32 and 3630 as text.
  const size_t each = format == DataFormat::Real64 ? 8 : format == DataFormat::Real32 ? 4 : 18;
  return values * each + 12;
}

}  // namespace sim
