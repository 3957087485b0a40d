#pragma once
// The status registers as time passes: a sweep ends, or the RF output is off, whether or not a
// command runs then. Whatever reads a status register (a command, a serial poll of the status
// byte) first brings them up to now.
#include "analyser/measurement.h"
#include "analyser/settings.h"
#include "analyser/status_registers.h"

namespace sim {

// The OPERation and QUEStionable conditions follow the sweep and the RF output, their edges
// latched as they are seen; a *OPC sent while a sweep was armed or running sets the OPC bit once
// the sweep is over.
void followInstrumentState(StatusRegisters& status, const Measurement& meas, const Settings& settings, double now);

}  // namespace sim
