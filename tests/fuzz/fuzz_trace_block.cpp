// The trace block reader on a session whose analyser sent these bytes.
#include <cstring>

#include "session_from_bytes.h"
#include "trace_block_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size > 40000) return 0;
  SessionFromBytes s(data, size);
  if (!s.ok) return 0;
  char reply[128];
  static unsigned char trace[16000];
  block::BlockReadResult r = block::readTraceBlock(s.vi, reply, sizeof reply, trace, sizeof trace);
  if (r.fault == block::BlockFault::None && (r.byteCount < 1 || r.byteCount > 15999)) __builtin_trap();
  return 0;
}
