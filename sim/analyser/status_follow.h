#pragma once
// The status registers as time passes: a sweep ends, or the RF output is off, whether or not a
// command runs then. Whatever reads a status register (a command, a serial poll of the status
// byte) first brings them up to now.
#include "analyser/analyser.h"
#include "analyser/status_registers.h"

namespace sim {

// The OPERation and QUEStionable conditions follow the sweeps of all channels and the RF output,
// their edges latched as they are seen; a *OPC sent while a sweep was armed or running sets the
// OPC bit once every channel's sweep is over.
void followInstrumentState(StatusRegisters& status, const Analyser& analyser, double now);

}  // namespace sim
