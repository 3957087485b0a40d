#include "trace_block_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "byte_order.h"
#include "decimal_field.h"

namespace block {
namespace {

// The larger header piece and its NUL: up to nine length digits.
constexpr size_t kMinReplySize = kMaxFieldDigits + 1;

}  // namespace

BlockReadResult readTraceBlock(ViSession vi, char* reply, size_t replySize, unsigned char* trace, size_t traceSize) {
  BlockReadResult r{BlockFault::None, VI_SUCCESS, 0};
  if (replySize < kMinReplySize || traceSize < 2) {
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
  if (got < 1 || reply[0] != '#') {
    r.fault = BlockFault::NotABlock;
    return r;
  }
  std::int32_t digits = 0;
  if (got < 2 || !parseDigits(reply + 1, 1, digits) || digits == 0) {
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
  // Every byte the read took, not the C string: a NUL among the digits is not a digit.
  std::int32_t length = 0;
  if (!parseDigits(reply, got, length)) {
    r.fault = BlockFault::LengthNotDigits;
    return r;
  }
  r.byteCount = length;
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
  // Every value the block touched, a cut-off last one too: its missing high bytes are the zeros
  // just written, so it reads the same on every host.
  size_t values = std::min((static_cast<size_t>(r.byteCount) + 7) / 8, traceSize / 8);
  littleEndianToHost64(trace, values);
  return r;
}

void describeBlockFault(BlockFault fault, size_t traceSize, char* out, size_t outSize) {
  const char* text = "unknown fault";
  switch (fault) {
    case BlockFault::None: text = "no fault"; break;
    case BlockFault::ReadFailed: text = "the read failed"; break;
    case BlockFault::NotABlock: text = "the reply is not a binary block (it does not start with '#')"; break;
    case BlockFault::NoLengthDigits:
      text = "the block has no definite length ('#' is not followed by a digit 1 to 9)";
      break;
    case BlockFault::LengthNotDigits: text = "the block's length field is not all digits"; break;
    case BlockFault::ZeroLength: text = "the block carries no data (its length is 0)"; break;
    case BlockFault::TooLarge:
      // The terminator takes one byte of the buffer.
      std::snprintf(out, outSize, "the block is larger than the trace buffer (more than %zu bytes)",
                    traceSize > 0 ? traceSize - 1 : 0);
      return;
  }
  std::snprintf(out, outSize, "%s", text);
}

}  // namespace block
