#pragma once
// IEEE 488.2 status reporting: the standard event status register (ESR) with its enable mask,
// the service request enable mask, and the error/event queue that feeds the status byte.
#include <string>

#include "error_queue.h"

namespace sim {

// ESR bits.
constexpr int kEsrOperationComplete = 1;
constexpr int kEsrQueryError = 4;
constexpr int kEsrDeviceError = 8;
constexpr int kEsrExecutionError = 16;
constexpr int kEsrCommandError = 32;

// Status byte bits.
constexpr int kStbErrorQueue = 4;          // the error/event queue is not empty (SCPI)
constexpr int kStbMessageAvailable = 16;   // MAV
constexpr int kStbEventSummary = 32;       // ESB: ESR & ESE
constexpr int kStbMasterSummary = 64;      // MSS: (STB & SRE) without bit 6

struct StatusRegisters {
  int esr = 0;
  int ese = 0;
  int sre = 0;
  bool opcArmed = false;  // *OPC was sent: set the OPC bit when the operation completes
  ErrorQueue errors;

  // Queues an error and sets its ESR bit.
  void raise(int code, const std::string& detail = {});
  // *CLS: the event register, the error queue and a pending *OPC; the masks stay.
  void clear();
  int statusByte(bool messageAvailable) const;
};

}  // namespace sim
