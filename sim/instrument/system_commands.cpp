// SYSTem and DISPlay.
#include "instrument/command_table.h"
#include "instrument/parameters.h"

namespace sim {
namespace {

void errorNext(Call& c) { c.reply(formatErrorEntry(c.status.errors.pop())); }

void errorAll(Call& c) {
  std::string all = formatErrorEntry(c.status.errors.pop());
  while (c.status.errors.count() > 0) all += "," + formatErrorEntry(c.status.errors.pop());
  c.reply(all);
}

void errorCount(Call& c) { c.reply(std::to_string(c.status.errors.count())); }
void version(Call& c) { c.reply("1999.0"); }
// The row aborts a running sweep, as every row that changes what is swept does.
void preset(Call& c) { c.analyser.reset(c.now); }

void displayEnable(Call& c) {
  if (c.unit.query) return c.reply(flag(c.global().displayOn));
  const Result<bool> on = booleanParam(c);
  if (!on) return c.error(on.failure());
  c.global().displayOn = *on;
}

constexpr CommandRow kRows[] = {
    {.pattern = "SYSTem:ERRor[:NEXT]", .allows = Allows::Query, .handler = errorNext},
    {.pattern = "SYSTem:ERRor:ALL", .allows = Allows::Query, .handler = errorAll},
    {.pattern = "SYSTem:ERRor:COUNt", .allows = Allows::Query, .handler = errorCount},
    {.pattern = "SYSTem:PRESet", .allows = Allows::Command, .handler = preset, .abortsSweep = true},
    {.pattern = "SYSTem:VERSion", .allows = Allows::Query, .handler = version},
    {.pattern = "DISPlay:ENABle",
     .allows = Allows::Both,
     .params = 1,
     .handler = displayEnable,
     .syntax = "ON|OFF|1|0"},
};

}  // namespace

std::span<const CommandRow> systemCommands() { return kRows; }

}  // namespace sim
