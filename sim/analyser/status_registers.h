#pragma once
// IEEE 488.2 and SCPI status reporting: the standard event status register (ESR) with its enable
// mask, the service request enable mask, the error/event queue, and the SCPI OPERation and
// QUEStionable registers, whose summaries feed the status byte.
#include <string>

#include "scpi/error_queue.h"

namespace sim {

// ESR bits.
constexpr int kEsrOperationComplete = 1;
constexpr int kEsrQueryError = 4;
constexpr int kEsrDeviceError = 8;
constexpr int kEsrExecutionError = 16;
constexpr int kEsrCommandError = 32;

// Status byte bits.
constexpr int kStbErrorQueue = 4;           // the error/event queue is not empty (SCPI)
constexpr int kStbQuestionableSummary = 8;  // QUEStionable event AND enable
constexpr int kStbMessageAvailable = 16;    // MAV
constexpr int kStbEventSummary = 32;        // ESB: ESR & ESE
constexpr int kStbMasterSummary = 64;       // MSS: (STB & SRE) without bit 6
constexpr int kStbOperationSummary = 128;   // OPERation event AND enable

// OPERation condition bits (SCPI-99).
constexpr int kOperSweeping = 8;
constexpr int kOperWaitingForTrigger = 32;
// QUEStionable condition bits: POWer, set while the RF output is off, since the data then shows
// the receiver's noise rather than the device.
constexpr int kQuesPower = 8;
// CALibration: set while a channel's correction is on but its user calibration is set aside, as
// the channel's stimulus is no longer the one it was made for (the traces are uncorrected).
constexpr int kQuesCalibration = 256;

// A SCPI status register: a condition that follows the instrument, transition filters that pick
// which edges are latched into the event register, and an enable mask for the summary bit. Bit
// 15 is always 0, so every part holds 0 to 32767.
struct ScpiRegister {
  static constexpr int kMask = 0x7FFF;
  int condition = 0;
  int event = 0;
  int enable = 0;
  int positive = kMask;  // PTRansition: rising edges latched
  int negative = 0;      // NTRansition: falling edges latched

  // The condition is now c: its edges pass the filters into the event register.
  void setCondition(int c);
  // Reading the event register clears it.
  int takeEvent();
  bool summary() const { return (event & enable) != 0; }
  // STATus:PRESet: enable cleared, filters back to rising edges only; events stay.
  void preset();
};

struct StatusRegisters {
  int esr = 0;
  int ese = 0;
  int sre = 0;
  bool opcArmed = false;  // *OPC was sent: set the OPC bit when the operation completes
  ErrorQueue errors;
  ScpiRegister operation;
  ScpiRegister questionable;

  // Queues an error and sets its ESR bit (see ErrorQueue::push).
  void raise(int code, const std::string& detail = {}, bool verbatim = false);
  // *CLS: the event registers, the error queue and a pending *OPC; the masks and filters stay.
  void clear();
  int statusByte(bool messageAvailable) const;
};

}  // namespace sim
