// SOURce and OUTPut: the stimulus.
#include "instrument/parameters.h"

namespace sim {
namespace {

void power(Call& c) {
  if (c.unit.query) return c.reply(number(c.settings.powerDbm));
  double v;
  if (!settingValue(c, Unit::DecibelMilliwatt, kPowerRange, v)) return;
  c.settings.powerDbm = v;
}

void output(Call& c) {
  if (c.unit.query) return c.reply(flag(c.settings.rfOn));
  bool on;
  if (booleanParam(c, on)) c.settings.rfOn = on;
}

constexpr CommandRow kRows[] = {
    {"SOURce#:POWer[:LEVel][:IMMediate][:AMPLitude]", "SOURCE:POWER", Allows::Both, 1, power, "<dBm>", &kPowerRange,
     true},
    {"OUTPut#[:STATe]", "OUTPUT:STATE", Allows::Both, 1, output, "ON|OFF|1|0", nullptr, true},
};

}  // namespace

std::span<const CommandRow> sourceCommands() { return kRows; }

}  // namespace sim
