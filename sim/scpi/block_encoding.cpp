/*
 * Turns vectors of doubles into instrument replies and the payload of received blocks back into
 * doubles. encodeReply() wraps encodeUnit(), which puts a block header before binary data and none
 * before ASCII; appendValues() makes the payload for both forms. Byte order is settled by shifts
 * on the bit pattern, so the result does not depend on the host's own order.
 */
#include "scpi/block_encoding.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "scpi/not_a_number.h"

namespace sim {
namespace {

template <typename Bits>
void appendBits(std::string& out, Bits bits, bool swapped) {
  constexpr int n = sizeof(Bits);
  for (int i = 0; i < n; ++i) {
    // The float 1.0 has the bits 0x3F800000: sent as 3F 80 00 00, or swapped as 00 00 80 3F.
    int shift = swapped ? 8 * i : 8 * (n - 1 - i);  // swapped: least significant byte first
    out += static_cast<char>((bits >> shift) & 0xFF);
  }
}

}  // namespace

namespace {

// ASCII would get 4 as well, so callers deal with that format before asking.
size_t bytesPerValue(DataFormat format) { return format == DataFormat::Real64 ? 8 : 4; }

// Appends the payload: packed binary values, or comma-separated text.
void appendValues(std::string& out, const std::vector<double>& values, DataFormat format, bool swapped) {
  if (format == DataFormat::Ascii) {
    char text[32];
    for (size_t i = 0; i < values.size(); ++i) {
      // Only text goes through asciiStandIn; binary formats send the value's own bits.
      std::snprintf(text, sizeof text, "%s%.10E", i ? "," : "", asciiStandIn(values[i]));
      out += text;
    }
    return;
  }
  out.reserve(out.size() + values.size() * bytesPerValue(format));
  for (double v : values) {
    if (format == DataFormat::Real64) {
      std::uint64_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      appendBits(out, bits, swapped);
    } else {
      float f = static_cast<float>(v);
      std::uint32_t bits;
      std::memcpy(&bits, &f, sizeof bits);
      appendBits(out, bits, swapped);
    }
  }
}

}  // namespace

Result<std::vector<double>> decodeValues(std::string_view bytes, DataFormat format, bool swapped) {
  const size_t size = format == DataFormat::Real32 ? 4 : 8;
  // Twelve bytes are three REAL,32 values but no whole number of REAL,64 ones. An empty block
  // passes and gives no values.
  if (bytes.size() % size != 0)
    return Failure{kDataOutOfRange, "a block of " + std::to_string(bytes.size()) + " bytes is not whole values"};
  std::vector<double> out;
  out.reserve(bytes.size() / size);
  for (size_t at = 0; at < bytes.size(); at += size) {
    std::uint64_t bits = 0;
    for (size_t i = 0; i < size; ++i) {
      const size_t shift = swapped ? 8 * i : 8 * (size - 1 - i);
      // The cast to unsigned char comes first: a byte such as 0x80 could otherwise widen as
      // negative and set the bits above it.
      bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + i])) << shift;
    }
    if (size == 8) {
      double v;
      std::memcpy(&v, &bits, sizeof v);
      out.push_back(v);
    } else {
      const auto narrow = static_cast<std::uint32_t>(bits);
      float v;
      std::memcpy(&v, &narrow, sizeof v);
      out.push_back(v);
    }
  }
  return out;
}

std::string encodeValues(const std::vector<double>& values, DataFormat format, bool swapped) {
  std::string out;
  appendValues(out, values, format, swapped);
  return out;
}

std::string encodeReply(const std::vector<double>& values, DataFormat format, bool swapped) {
  return encodeUnit(DataReply{values, 1, format, swapped}) + "\n";
}

std::string blockHeader(size_t n) {
  const std::string length = std::to_string(n);
  // 201 REAL,64 values take 1608 bytes, a count of four digits, so the header is "#41608".
  return "#" + std::to_string(length.size()) + length;
}

std::string encodeUnit(const DataReply& d) {
  std::string out;
  // The binary payload's length is known before it is made, so the header goes first and the
  // values are written behind it: a trace of megabytes is not copied to make room.
  if (d.format != DataFormat::Ascii) out = blockHeader(d.values.size() * bytesPerValue(d.format));
  appendValues(out, d.values, d.format, d.swapped);
  return out;
}

size_t estimatedUnitBytes(size_t values, DataFormat format) {
  // A negative value with its comma, such as ",-1.2345678901E+01", takes 18 characters.
  const size_t each = format == DataFormat::Ascii ? 18 : bytesPerValue(format);
  return values * each + 12;
}

}  // namespace sim
