/*
 * Converts the elements of binary blocks between the host's memory layout and a chosen wire byte
 * order. Both directions pass through a 64-bit integer: copying an element into an integer of its
 * own width cancels the host's byte order, and shifts alone then decide which byte comes first.
 * Floats take the same path as bit patterns, so their values are not converted.
 */
#include "format_block.h"

#include <cstdint>
#include <cstring>

namespace visa {
namespace {

// An element as an unsigned number of its width, so that shifts give the byte order.
std::uint64_t loadHost(const unsigned char* at, size_t size) {
  switch (size) {
    case 2: {
      std::uint16_t v;
      std::memcpy(&v, at, 2);
      return v;
    }
    case 4: {
      std::uint32_t v;
      std::memcpy(&v, at, 4);
      return v;
    }
    case 8: {
      std::uint64_t v;
      std::memcpy(&v, at, 8);
      return v;
    }
    default: return *at;
  }
}

void storeHost(unsigned char* at, size_t size, std::uint64_t v) {
  switch (size) {
    case 2: {
      auto w = static_cast<std::uint16_t>(v);
      std::memcpy(at, &w, 2);
      break;
    }
    case 4: {
      auto w = static_cast<std::uint32_t>(v);
      std::memcpy(at, &w, 4);
      break;
    }
    case 8: std::memcpy(at, &v, 8); break;
    default: *at = static_cast<unsigned char>(v);
  }
}

}  // namespace

size_t blockElementSize(SizeModifier size) {
  switch (size) {
    case SizeModifier::Short: return 2;
    case SizeModifier::Long:
    case SizeModifier::Float: return 4;
    case SizeModifier::LongLong:
    case SizeModifier::Double: return 8;
    // None and Byte end here. The result is never 0, so callers can divide by it.
    default: return 1;
  }
}

void appendElements(std::string& out, const void* array, size_t count, size_t elementSize, bool littleEndian) {
  const auto* from = static_cast<const unsigned char*>(array);
  if (elementSize == 1) {
    out.append(reinterpret_cast<const char*>(from), count);
    return;
  }
  out.reserve(out.size() + count * elementSize);
  for (size_t i = 0; i < count; ++i) {
    std::uint64_t v = loadHost(from + i * elementSize, elementSize);
    for (size_t b = 0; b < elementSize; ++b) {
      // For the 2-byte value 0x1234 in big-endian order the shifts are 8 and then 0, giving 12 34;
      // little-endian gives 34 12.
      size_t shift = 8 * (littleEndian ? b : elementSize - 1 - b);
      out.push_back(static_cast<char>((v >> shift) & 0xFF));
    }
  }
}

// wire must hold elementSize bytes, and array must have room for index + 1 elements.
void storeElement(void* array, size_t index, const unsigned char* wire, size_t elementSize, bool littleEndian) {
  std::uint64_t v = 0;
  for (size_t b = 0; b < elementSize; ++b) {
    size_t shift = 8 * (littleEndian ? b : elementSize - 1 - b);
    v |= static_cast<std::uint64_t>(wire[b]) << shift;
  }
  storeHost(static_cast<unsigned char*>(array) + index * elementSize, elementSize, v);
}

}  // namespace visa
