#include "analyser/status_follow.h"

namespace sim {

void followInstrumentState(StatusRegisters& status, const Measurement& meas, const Settings& settings, double now) {
  status.operation.setCondition(meas.operationCondition(settings, now));
  status.questionable.setCondition(settings.rfOn ? 0 : kQuesPower);
  if (status.opcArmed && !meas.pending(now)) {
    status.esr |= kEsrOperationComplete;
    status.opcArmed = false;
  }
}

}  // namespace sim
