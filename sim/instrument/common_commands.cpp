// The IEEE 488.2 common commands (*TRG is with the trigger group).
#include <cmath>

#include "instrument/command_table.h"
#include "instrument/parameters.h"

namespace sim {
namespace {

constexpr NumericRange kRegisterRange{0, 255, 0};

void identify(Call& c) { c.reply("Simulated,VNASIM,000001,1.0"); }
void options(Call& c) { c.reply("0"); }
void selfTest(Call& c) { c.reply("0"); }
void clearStatus(Call& c) { c.status.clear(); }
// Every channel's sweep ends: the channels are made anew. The saved states stay.
void reset(Call& c) { c.analyser.reset(c.now); }

void eventEnable(Call& c) { wholeNumberSetting(c, kRegisterRange, c.status.ese); }

void serviceEnable(Call& c) {
  wholeNumberSetting(c, kRegisterRange, c.status.sre);
  c.status.sre &= ~kStbMasterSummary;  // the summary bit has no enable
}

// The status registers are up to now before each command (see dispatch).
void eventRegister(Call& c) {
  c.reply(std::to_string(c.status.esr));
  c.status.esr = 0;  // reading clears it
}

void statusByte(Call& c) { c.reply(std::to_string(c.status.statusByte(!c.conv.out().empty()))); }

void operationComplete(Call& c) {
  if (c.unit.query) {
    // An armed sweep has no end in sight: wait until a trigger (or an abort) changes that.
    if (c.analyser.armed()) {
      c.retryAt = kUntilWoken;
      return;
    }
    double ready = c.analyser.completesAt() + completionDelay(c.fault);
    if (c.now < ready) {
      c.retryAt = ready;
      return;
    }
    return c.reply("1");
  }
  if (c.analyser.pending(c.now)) c.status.opcArmed = true;
  else c.status.esr |= kEsrOperationComplete;
}

constexpr NumericRange kSavedStateRange{0, kSavedStates - 1, 0};

// *SAV and *RCL: the settings, not the error queue or the status registers (IEEE 488.2 10.27).
void saveState(Call& c) {
  const Result<double> n = settingValue(c, Unit::None, kSavedStateRange);
  if (!n) return c.error(n.failure());
  if (Result<> saved = c.analyser.save(static_cast<int>(*n)); !saved) c.error(saved.failure());
}

void recallState(Call& c) {
  const Result<double> n = settingValue(c, Unit::None, kSavedStateRange);
  if (!n) return c.error(n.failure());
  const AnalyserState* state = c.analyser.saved(static_cast<int>(*n));
  if (!state) return c.error(kExecutionError, "no state saved in register " + number(std::round(*n)));
  if (Result<> restored = c.analyser.restore(*state, c.now); !restored) c.error(restored.failure());
}

void wait(Call& c) {
  if (c.analyser.armed()) c.retryAt = kUntilWoken;
  else if (c.analyser.running(c.now)) c.retryAt = c.analyser.completesAt();
}

constexpr CommandRow kRows[] = {
    {.pattern = "*CLS", .allows = Allows::Command, .handler = clearStatus},
    {.pattern = "*ESE",
     .allows = Allows::Both,
     .params = 1,
     .handler = eventEnable,
     .syntax = "<0..255>",
     .range = &kRegisterRange},
    {.pattern = "*ESR", .allows = Allows::Query, .handler = eventRegister},
    {.pattern = "*IDN", .allows = Allows::Query, .handler = identify},
    {.pattern = "*OPC", .allows = Allows::Both, .handler = operationComplete},
    {.pattern = "*OPT", .allows = Allows::Query, .handler = options},
    {.pattern = "*RCL", .allows = Allows::Command, .params = 1, .handler = recallState, .syntax = "<0..9>"},
    {.pattern = "*RST", .allows = Allows::Command, .handler = reset, .abortsSweep = true},
    {.pattern = "*SAV", .allows = Allows::Command, .params = 1, .handler = saveState, .syntax = "<0..9>"},
    {.pattern = "*SRE",
     .allows = Allows::Both,
     .params = 1,
     .handler = serviceEnable,
     .syntax = "<0..255>",
     .range = &kRegisterRange},
    {.pattern = "*STB", .allows = Allows::Query, .handler = statusByte},
    {.pattern = "*TST", .allows = Allows::Query, .handler = selfTest},
    {.pattern = "*WAI", .allows = Allows::Command, .handler = wait},
};

}  // namespace

std::span<const CommandRow> commonCommands() { return kRows; }

}  // namespace sim
