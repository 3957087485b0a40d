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

// The memory budget as MMEMory:CATalog? shows the store: bytes used, bytes left, then
// "<use>,<bytes>" for each use, set-asides included.
void memoryCatalog(Call& c) {
  const MemoryBudget& m = c.analyser.memory();
  std::string text = std::to_string(m.used()) + "," + std::to_string(m.left());
  for (std::size_t u = 0; u < kMemoryUses; ++u) {
    const auto use = static_cast<MemoryUse>(u);
    text += "," + quoted(std::string(memoryUseName(use)) + "," + std::to_string(m.used(use)));
  }
  c.reply(text);
}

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
    {.pattern = "SYSTem:MEMory[:CATalog]", .allows = Allows::Query, .handler = memoryCatalog},
    {.pattern = "DISPlay:ENABle",
     .allows = Allows::Both,
     .params = 1,
     .handler = displayEnable,
     .syntax = "ON|OFF|1|0"},
};

}  // namespace

std::span<const CommandRow> systemCommands() { return kRows; }

}  // namespace sim
