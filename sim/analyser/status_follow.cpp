/*
 * Works out both condition registers afresh for the time given, then completes an armed *OPC. The
 * bits of all channels are merged before the single setCondition() call on each register, so no
 * channel's turn in the loop shows up as an edge.
 */
#include "analyser/status_follow.h"

namespace sim {

void followInstrumentState(StatusRegisters& status, const Analyser& analyser, double now) {
  int operation = 0;
  for (const auto& ch : analyser.channels()) {
    switch (ch->meas.activity(ch->settings, now)) {
      case Measurement::Activity::Sweeping: operation |= kOperSweeping; break;
      case Measurement::Activity::WaitingForTrigger: operation |= kOperWaitingForTrigger; break;
      case Measurement::Activity::Idle: break;
    }
  }
  status.operation.setCondition(operation);
  int questionable = analyser.global().rfOn ? 0 : kQuesPower;
  for (const auto& ch : analyser.channels())
    if (ch->settings.correction && calibrationSetAside(ch->settings)) questionable |= kQuesCalibration;
  status.questionable.setCondition(questionable);
  // Disarming in the same step makes one *OPC set the bit once, so a later call does not bring
  // back a bit that has been cleared.
  if (status.opcArmed && !analyser.pending(now)) {
    status.esr |= kEsrOperationComplete;
    status.opcArmed = false;
  }
}

}  // namespace sim
