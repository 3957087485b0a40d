#pragma once
// The analyser sends REAL,64 values least significant byte first. The trace buffer holds them as
// the host's doubles, so on a big-endian host each 8-byte value is turned round in place.
#include <algorithm>
#include <bit>
#include <cstddef>

namespace block {

inline void littleEndianToHost64(unsigned char* bytes, size_t values) {
  if constexpr (std::endian::native == std::endian::little) {
    (void)bytes;
    (void)values;
  } else {
    for (size_t i = 0; i < values; ++i) std::reverse(bytes + 8 * i, bytes + 8 * i + 8);
  }
}

}  // namespace block
