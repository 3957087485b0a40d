// The IEEE 488.2 common commands (*TRG is with the trigger group).
#include "instrument/parameters.h"

namespace sim {
namespace {

constexpr NumericRange kRegisterRange{0, 255, 0};

void identify(Call& c) { c.reply("Simulated,VNASIM,000001,1.0"); }
void options(Call& c) { c.reply("0"); }
void selfTest(Call& c) { c.reply("0"); }
void clearStatus(Call& c) { c.status.clear(); }
// The row aborts a running sweep, as every row that changes what is swept does.
void reset(Call& c) { c.settings.reset(); }

void eventEnable(Call& c) { wholeNumberSetting(c, kRegisterRange, c.status.ese); }

void serviceEnable(Call& c) {
  if (wholeNumberSetting(c, kRegisterRange, c.status.sre)) c.status.sre &= ~kStbMasterSummary;
}

// The status registers are up to now before each command (see dispatch).
void eventRegister(Call& c) {
  c.reply(std::to_string(c.status.esr));
  c.status.esr = 0;  // reading clears it
}

void statusByte(Call& c) {
  c.reply(std::to_string(c.status.statusByte(!c.conv.out().empty())));
}

void operationComplete(Call& c) {
  if (c.unit.query) {
    // An armed sweep has no end in sight: wait until a trigger (or an abort) changes that.
    if (c.meas.armed()) {
      c.retryAt = kUntilWoken;
      return;
    }
    double ready = c.meas.completesAt() + completionDelay(c.fault);
    if (c.now < ready) {
      c.retryAt = ready;
      return;
    }
    return c.reply("1");
  }
  if (c.meas.pending(c.now)) c.status.opcArmed = true;
  else c.status.esr |= kEsrOperationComplete;
}

void wait(Call& c) {
  if (c.meas.armed()) c.retryAt = kUntilWoken;
  else if (c.meas.running(c.now)) c.retryAt = c.meas.completesAt();
}

constexpr CommandRow kRows[] = {
    {"*CLS", "*CLS", Allows::Command, 0, clearStatus, ""},
    {"*ESE", "*ESE", Allows::Both, 1, eventEnable, "<0..255>", &kRegisterRange},
    {"*ESR", "*ESR", Allows::Query, 0, eventRegister, ""},
    {"*IDN", "*IDN", Allows::Query, 0, identify, ""},
    {"*OPC", "*OPC", Allows::Both, 0, operationComplete, ""},
    {"*OPT", "*OPT", Allows::Query, 0, options, ""},
    {"*RST", "*RST", Allows::Command, 0, reset, "", nullptr, true},
    {"*SRE", "*SRE", Allows::Both, 1, serviceEnable, "<0..255>", &kRegisterRange},
    {"*STB", "*STB", Allows::Query, 0, statusByte, ""},
    {"*TST", "*TST", Allows::Query, 0, selfTest, ""},
    {"*WAI", "*WAI", Allows::Command, 0, wait, ""},
};

}  // namespace

std::span<const CommandRow> commonCommands() { return kRows; }

}  // namespace sim
