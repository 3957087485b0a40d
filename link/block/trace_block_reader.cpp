#include "trace_block_reader.h"

#include <cstring>

#include "decimal_field.h"

namespace block {

BlockReadResult readTraceBlock(ViSession vi, char* reply, size_t replySize, unsigned char* trace,
                               size_t traceSize) {
  BlockReadResult r{BlockFault::None, VI_SUCCESS, 0};
  if (replySize < 11 || traceSize < 2) {
    r.fault = BlockFault::TooLarge;
    return r;
  }
  ViUInt32 got = 0;
  r.status = viRead(vi, reinterpret_cast<ViPBuf>(reply), 2, &got);
  if (r.status < 0) {
    r.fault = BlockFault::ReadFailed;
    return r;
  }
  reply[got] = '\0';
  if (reply[0] != '#') {
    r.fault = BlockFault::NotABlock;
    return r;
  }
  std::int32_t digits = parseDecimal(reply + 1);
  if (digits <= 0 || digits > 9) {
    r.fault = BlockFault::NoLengthDigits;
    return r;
  }

  got = 0;
  r.status = viRead(vi, reinterpret_cast<ViPBuf>(reply), static_cast<ViUInt32>(digits), &got);
  if (r.status < 0) {
    r.fault = BlockFault::ReadFailed;
    return r;
  }
  reply[got] = '\0';
  // All digits: a sign or a blank in the length field would make it a different number than
  // the analyser meant, so the block is refused instead of misread.
  if (!isAllDigits(reply)) {
    r.fault = BlockFault::LengthNotDigits;
    return r;
  }
  r.byteCount = parseDecimal(reply);  // at most nine digits: no wrap
  if (r.byteCount == 0) {
    r.fault = BlockFault::ZeroLength;
    return r;
  }
  if (static_cast<size_t>(r.byteCount) > traceSize - 1) {
    r.fault = BlockFault::TooLarge;
    return r;
  }

  size_t want = static_cast<size_t>(r.byteCount) + 1;  // the data and the terminator behind it
  got = 0;
  r.status = viRead(vi, trace, static_cast<ViUInt32>(want), &got);
  if (r.status < 0) {
    r.fault = BlockFault::ReadFailed;
    return r;
  }
  std::memset(trace + r.byteCount, 0, traceSize - static_cast<size_t>(r.byteCount));
  return r;
}

const char* blockFaultText(BlockFault fault) {
  switch (fault) {
    case BlockFault::None: return "no fault";
    case BlockFault::ReadFailed: return "the read failed";
    case BlockFault::NotABlock: return "the reply is not a binary block (it does not start with '#')";
    case BlockFault::NoLengthDigits: return "the block has no definite length ('#' is not followed by a digit 1 to 9)";
    case BlockFault::LengthNotDigits: return "the block's length field is not all digits";
    case BlockFault::ZeroLength: return "the block carries no data (its length is 0)";
    case BlockFault::TooLarge: return "the block is larger than the trace buffer (more than 15999 bytes)";
  }
  return "unknown fault";
}

}  // namespace block
