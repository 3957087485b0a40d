// STATus: the SCPI OPERation and QUEStionable registers.

#include "instrument/command_table.h"
#include "instrument/parameters.h"

namespace sim {
namespace {

constexpr NumericRange kMaskRange{0, ScpiRegister::kMask, 0};
constexpr NumericRange kPositiveRange{0, ScpiRegister::kMask, ScpiRegister::kMask};

using RegisterOf = ScpiRegister StatusRegisters::*;
using PartOf = int ScpiRegister::*;

// SCPI clears an event register when it is read, so this query goes through takeEvent() and not a
// plain field read.
template <RegisterOf R>
void event(Call& c) {
  c.reply(std::to_string((c.status.*R).takeEvent()));
}

// Reads the field directly and changes nothing, so repeated queries agree until the condition
// itself changes.
template <RegisterOf R>
void condition(Call& c) {
  c.reply(std::to_string((c.status.*R).condition));
}

// ENABle, PTRansition and NTRansition: a 15-bit mask, set and read.
template <RegisterOf R, PartOf P>
void mask(Call& c) {
  // The two member pointers are applied in turn, first the register, then the field in it:
  // mask<kOper, &ScpiRegister::enable> works on c.status.operation.enable.
  wholeNumberSetting(c, kMaskRange, (c.status.*R).*P);
}

// Resets the two registers only; the error queue, which also lives in c.status, is not touched
// here.
void preset(Call& c) {
  c.status.operation.preset();
  c.status.questionable.preset();
}

// The register is a template argument, so event<kOper> and event<kQues> are two plain functions
// with the same signature as the other handlers, and a table row can name either directly.
constexpr RegisterOf kOper = &StatusRegisters::operation;
constexpr RegisterOf kQues = &StatusRegisters::questionable;

// Each register has the same five rows, and a further register would need its own pointer constant
// and the same five. Events and conditions are query-only, since the instrument sets them and a
// client just reads them.
constexpr CommandRow kRows[] = {
    {.pattern = "STATus:OPERation[:EVENt]", .allows = Allows::Query, .handler = event<kOper>},
    {.pattern = "STATus:OPERation:CONDition", .allows = Allows::Query, .handler = condition<kOper>},
    {.pattern = "STATus:OPERation:ENABle",
     .allows = Allows::Both,
     .params = 1,
     .handler = mask<kOper, &ScpiRegister::enable>,
     .syntax = "<0..32767>",
     .range = &kMaskRange},
    {.pattern = "STATus:OPERation:PTRansition",
     .allows = Allows::Both,
     .params = 1,
     .handler = mask<kOper, &ScpiRegister::positive>,
     .syntax = "<0..32767>",
     .range = &kPositiveRange},
    {.pattern = "STATus:OPERation:NTRansition",
     .allows = Allows::Both,
     .params = 1,
     .handler = mask<kOper, &ScpiRegister::negative>,
     .syntax = "<0..32767>",
     .range = &kMaskRange},
    {.pattern = "STATus:QUEStionable[:EVENt]", .allows = Allows::Query, .handler = event<kQues>},
    {.pattern = "STATus:QUEStionable:CONDition", .allows = Allows::Query, .handler = condition<kQues>},
    {.pattern = "STATus:QUEStionable:ENABle",
     .allows = Allows::Both,
     .params = 1,
     .handler = mask<kQues, &ScpiRegister::enable>,
     .syntax = "<0..32767>",
     .range = &kMaskRange},
    {.pattern = "STATus:QUEStionable:PTRansition",
     .allows = Allows::Both,
     .params = 1,
     .handler = mask<kQues, &ScpiRegister::positive>,
     .syntax = "<0..32767>",
     .range = &kPositiveRange},
    {.pattern = "STATus:QUEStionable:NTRansition",
     .allows = Allows::Both,
     .params = 1,
     .handler = mask<kQues, &ScpiRegister::negative>,
     .syntax = "<0..32767>",
     .range = &kMaskRange},
    {.pattern = "STATus:PRESet", .allows = Allows::Command, .handler = preset},
};

}  // namespace

// The span refers to kRows without copying it; the table has static storage, so the span stays
// valid for the whole run.
std::span<const CommandRow> statusCommands() { return kRows; }

}  // namespace sim
