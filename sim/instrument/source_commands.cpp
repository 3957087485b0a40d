// SOURce and OUTPut: the stimulus. Each channel has its source power; one RF switch serves all.
#include "instrument/command_table.h"
#include "instrument/parameters.h"

namespace sim {
namespace {

// A value that settingValue refuses, for its unit or for lying outside kPowerRange, returns before
// the assignment, so the channel keeps its old power.
void power(Call& c) {
  if (c.unit.query) return c.reply(number(c.settings().powerDbm));
  const Result<double> v = settingValue(c, Unit::DecibelMilliwatt, kPowerRange);
  if (!v) return c.error(v.failure());
  c.settings().powerDbm = *v;
}

void output(Call& c) {
  if (c.unit.query) return c.reply(flag(c.global().rfOn));
  const Result<bool> on = booleanParam(c);
  if (!on) return c.error(on.failure());
  c.global().rfOn = *on;
}

// Both rows abort sweeps because a sweep is started from the settings and the RF state of that
// moment: initiate() is handed rfOn, so a switch thrown later would not reach a sweep already
// started.
constexpr CommandRow kRows[] = {
    {.pattern = "SOURce#:POWer[:LEVel][:IMMediate][:AMPLitude]",
     .allows = Allows::Both,
     .params = 1,
     .handler = power,
     .syntax = "<dBm>",
     .range = &kPowerRange,
     .abortsSweep = true},
    {.pattern = "OUTPut#1[:STATe]",
     .allows = Allows::Both,
     .params = 1,
     .handler = output,
     .syntax = "ON|OFF|1|0",
     .abortsSweep = true},
};

}  // namespace

std::span<const CommandRow> sourceCommands() { return kRows; }

}  // namespace sim
