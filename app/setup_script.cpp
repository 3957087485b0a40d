#include "setup_script.h"

#include <cstring>

namespace {

constexpr int kIfBandwidthHz = 10000;

// A reply query that cannot overrun the reply buffer: at most 127 characters and the NUL.
ViStatus queryLine(ViSession vi, const char* command, char (&reply)[kReplyBufferSize]) {
  reply[0] = '\0';
  return viQueryf(vi, command, "%127T", reply);
}

}  // namespace

void runSetupScript(ViSession vi, ViStatus& lastStatus, SweepPlan& plan, char (&reply)[kReplyBufferSize],
                    std::FILE* console) {
  plan = SweepPlan{100.0, 12000.0, 101};

  lastStatus = viPrintf(vi, "*RST\r\n");
  lastStatus = viPrintf(vi, "*CLS\r\n");
  lastStatus = viPrintf(vi, ":CALCulate:PARameter:DELete:ALL\n");
  lastStatus = viPrintf(vi, ":CALCulate:PARameter:DEFine \"Trc_S11\",S11\n");
  lastStatus = viPrintf(vi, ":SENSe:BANDwidth %d\n", kIfBandwidthHz);
  lastStatus = viPrintf(vi, "SOURce:POWer -10\n");
  lastStatus = viPrintf(vi, "SENSe:FREQuency:STARt %lfMHz;STOP %lfMHz\n", plan.start, plan.stop);
  lastStatus = viPrintf(vi, "SENSe:SWEEp:POINts %d\n", plan.points);

  lastStatus = queryLine(vi, "SYSTem:ERRor?\n", reply);
  if (lastStatus < 0) {
    reply[0] = '\0';  // a failed query shows an empty entry, never a partial one
  } else if (std::strlen(reply) == kReplyBufferSize - 1 && reply[kReplyBufferSize - 2] != '\n') {
    // The entry was cut at the buffer: drop the rest of its line so that the completion query
    // below reads its own reply.
    lastStatus = viScanf(vi, "%*T");
  }
  std::fprintf(console, "Error: %s\r\n", reply);

  lastStatus = viPrintf(vi, "INITiate:CONTinuous OFF\n");
  lastStatus = viPrintf(vi, ":SENSe:SWEep:TYPE LINear\n");
  lastStatus = viPrintf(vi, ":INITiate:IMMediate\n");
  lastStatus = queryLine(vi, "*OPC?\n", reply);
  const bool sweepComplete = lastStatus == VI_SUCCESS;
  std::fprintf(console, "Data ready\r\n");
  if (!sweepComplete) return;

  lastStatus = viPrintf(vi, ":CALCulate:PARameter:SELect \"Trc_S11\"\n");
  lastStatus = viPrintf(vi, ":FORMat REAL,64\n");
  lastStatus = viPrintf(vi, ":CALCulate:DATA? SDATA\n");
}
