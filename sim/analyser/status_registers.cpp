/*
 * Keeps the latched events, masks and error queue, and condenses them into the status byte.
 * Conditions enter through setCondition(), which latches filtered edges, and errors through
 * raise(); statusByte() only reads, so asking for it clears nothing.
 */
#include "analyser/status_registers.h"

namespace sim {
namespace {

// For example, -225 gives the execution error bit, 16. A code outside -100 to -499 gives 0, so
// raise() queues it and leaves the ESR alone.
int esrBitFor(int code) {
  if (code <= -100 && code > -200) return kEsrCommandError;
  if (code <= -200 && code > -300) return kEsrExecutionError;
  if (code <= -300 && code > -400) return kEsrDeviceError;
  if (code <= -400 && code > -500) return kEsrQueryError;
  return 0;
}

}  // namespace

void ScpiRegister::setCondition(int c) {
  c &= kMask;
  const int rose = c & ~condition;
  const int fell = condition & ~c;
  // Going from condition 8 to 32, rose is 32 and fell is 8; the default filters latch just the 32.
  // Earlier events stay through the OR.
  event |= (rose & positive) | (fell & negative);
  condition = c;
}

int ScpiRegister::takeEvent() {
  const int e = event;
  event = 0;
  return e;
}

void ScpiRegister::preset() {
  enable = 0;
  positive = kMask;
  negative = 0;
}

void StatusRegisters::raise(int code, const std::string& detail, bool verbatim) {
  errors.push(code, detail, verbatim);
  esr |= esrBitFor(code);
}

void StatusRegisters::clear() {
  errors.clear();
  esr = 0;
  opcArmed = false;
  // The condition is kept, so a bit that is still set gives no new rising edge until it has
  // fallen.
  operation.event = 0;
  questionable.event = 0;
}

int StatusRegisters::statusByte(bool messageAvailable) const {
  int stb = 0;
  if (errors.count() > 0) stb |= kStbErrorQueue;
  if (questionable.summary()) stb |= kStbQuestionableSummary;
  if (messageAvailable) stb |= kStbMessageAvailable;
  if (esr & ese) stb |= kStbEventSummary;
  if (operation.summary()) stb |= kStbOperationSummary;
  // Must come last, as it sums up the bits above: stb 4 with sre 36 becomes 68.
  if (stb & sre & ~kStbMasterSummary) stb |= kStbMasterSummary;
  return stb;
}

}  // namespace sim
