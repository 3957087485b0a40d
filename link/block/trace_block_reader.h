#pragma once
// Reads the analyser's IEEE 488.2 definite-length block (#, d, d digits of L, L bytes, LF).
#include <cstddef>

#include "visa.h"

namespace block {

enum class BlockFault {
  None,
  ReadFailed,       // a viRead returned a negative status
  NotABlock,        // the reply does not start with '#'
  NoLengthDigits,   // '#' followed by 0 or a non-digit: no definite length
  LengthNotDigits,  // the length field holds something other than digits
  ZeroLength,       // the block carries no data
  TooLarge,         // the data and its terminator would not fit the trace buffer
};

struct BlockReadResult {
  BlockFault fault;
  ViStatus status;  // the failing read's status when fault is ReadFailed
  long byteCount;   // L, once parsed
};

// Reads the header in two pieces into reply (at least 10 bytes) and the data with its
// terminator into trace. Trace bytes the block did not supply are zero afterwards, so
// missing points read as zeros. The data are REAL,64 values least significant byte first (the
// analyser's byte order after *RST); trace holds them in the host's order, as doubles.
BlockReadResult readTraceBlock(ViSession vi, char* reply, size_t replySize, unsigned char* trace, size_t traceSize);

// A sentence for a header fault (not for ReadFailed, which the status describes), written into
// out as a C string. traceSize is the one the reader was given: it sets the largest block.
void describeBlockFault(BlockFault fault, size_t traceSize, char* out, size_t outSize);

}  // namespace block
