#include "setup_script.h"

#include "text_stream.h"

namespace {

constexpr int kIfBandwidthHz = 10000;

// A reply query that cannot overrun the reply buffer: the count modifier bounds the read to the
// buffer's size (the NUL included) and returns how many bytes it stored.
struct QueryReply {
  ViStatus status;
  ViInt32 stored;
};

QueryReply queryLine(ViSession vi, const char* command, char (&reply)[kReplyBufferSize]) {
  reply[0] = '\0';
  ViInt32 count = kReplyBufferSize;
  ViStatus status = viQueryf(vi, command, "%#T", &count, reply);
  return {status, status < 0 ? 0 : count};
}

// The reply filled the buffer without reaching its line feed. Decided from the bytes stored, not
// from the C string: an entry may hold a NUL.
bool replyWasCut(const QueryReply& r, const char (&reply)[kReplyBufferSize]) {
  return r.stored == kReplyBufferSize - 1 && reply[r.stored - 1] != '\n';
}

}  // namespace

// Each command's status lands in lastStatus and is overwritten, unexamined, by the next one: on
// purpose. A set-up command that fails shows in the error-queue entry printed below; only that query,
// the completion query and the block read decide what happens next.
void runSetupScript(ViSession vi, ViStatus& lastStatus, char (&reply)[kReplyBufferSize], std::FILE* console) {
  // The two common commands end in CR LF, every other command in LF alone. Deliberate: analysers
  // take either, and the client's dialogue is fixed byte for byte (its tests check every byte).
  lastStatus = viPrintf(vi, "*RST\r\n");
  lastStatus = viPrintf(vi, "*CLS\r\n");
  lastStatus = viPrintf(vi, ":CALCulate:PARameter:DELete:ALL\n");
  lastStatus = viPrintf(vi, ":CALCulate:PARameter:DEFine \"Trc_S11\",S11\n");
  lastStatus = viPrintf(vi, ":SENSe:BANDwidth %d\n", kIfBandwidthHz);
  lastStatus = viPrintf(vi, "SOURce:POWer -10\n");
  lastStatus = viPrintf(vi, "SENSe:FREQuency:STARt %lfMHz;STOP %lfMHz\n", kSweepPlan.start, kSweepPlan.stop);
  lastStatus = viPrintf(vi, "SENSe:SWEEp:POINts %d\n", kSweepPlan.points);

  QueryReply entry = queryLine(vi, "SYSTem:ERRor?\n", reply);
  lastStatus = entry.status;
  if (lastStatus < 0) {
    reply[0] = '\0';  // a failed query shows an empty entry, never a partial one
  } else if (replyWasCut(entry, reply)) {
    // The entry was cut at the buffer: drop the rest of its line so that the completion query
    // below reads its own reply.
    lastStatus = viScanf(vi, "%*T");
  }
  std::fprintf(console, "Error: %s\r\n", reply);
  endLine(console);

  lastStatus = viPrintf(vi, "INITiate:CONTinuous OFF\n");
  lastStatus = viPrintf(vi, ":SENSe:SWEep:TYPE LINear\n");
  lastStatus = viPrintf(vi, ":INITiate:IMMediate\n");
  lastStatus = queryLine(vi, "*OPC?\n", reply).status;
  const bool sweepComplete = lastStatus == VI_SUCCESS;
  std::fprintf(console, "Data ready\r\n");
  endLine(console);
  if (!sweepComplete) return;

  lastStatus = viPrintf(vi, ":CALCulate:PARameter:SELect \"Trc_S11\"\n");
  lastStatus = viPrintf(vi, ":FORMat REAL,64\n");
  lastStatus = viPrintf(vi, ":CALCulate:DATA? SDATA\n");
}
