/*
 * Records numbered errors both as queue entries and as latched event bits, and works the status
 * byte out afresh from that state on each query.
 */
#include "status_registers.h"

namespace sim {
namespace {

int esrBitFor(int code) {
  if (code <= -100 && code > -200) return kEsrCommandError;
  if (code <= -200 && code > -300) return kEsrExecutionError;
  if (code <= -300 && code > -400) return kEsrDeviceError;
  if (code <= -400 && code > -500) return kEsrQueryError;
  return 0;
}

}  // namespace

void StatusRegisters::raise(int code, const std::string& detail) {
  errors.push(code, detail);
  esr |= esrBitFor(code);
}

void StatusRegisters::clear() {
  errors.clear();
  esr = 0;
  opcArmed = false;
}

int StatusRegisters::statusByte(bool messageAvailable) const {
  int stb = 0;
  if (errors.count() > 0) stb |= kStbErrorQueue;
  if (messageAvailable) stb |= kStbMessageAvailable;
  if (esr & ese) stb |= kStbEventSummary;
  // Must follow the other bits, since it tests them: with only bit 32 set and sre 32, stb becomes
  // 96.
  if (stb & sre & ~kStbMasterSummary) stb |= kStbMasterSummary;
  return stb;
}

}  // namespace sim
