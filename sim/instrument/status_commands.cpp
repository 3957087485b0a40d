// STATus: the SCPI OPERation and QUEStionable registers.

#include "instrument/command_table.h"
#include "instrument/parameters.h"

namespace sim {
namespace {

constexpr NumericRange kMaskRange{0, ScpiRegister::kMask, 0};
constexpr NumericRange kPositiveRange{0, ScpiRegister::kMask, ScpiRegister::kMask};

using RegisterOf = ScpiRegister StatusRegisters::*;
using PartOf = int ScpiRegister::*;

template <RegisterOf R>
void event(Call& c) {
  c.reply(std::to_string((c.status.*R).takeEvent()));
}

template <RegisterOf R>
void condition(Call& c) {
  c.reply(std::to_string((c.status.*R).condition));
}

// ENABle, PTRansition and NTRansition: a 15-bit mask, set and read.
template <RegisterOf R, PartOf P>
void mask(Call& c) {
  wholeNumberSetting(c, kMaskRange, (c.status.*R).*P);
}

void preset(Call& c) {
  c.status.operation.preset();
  c.status.questionable.preset();
}

constexpr RegisterOf kOper = &StatusRegisters::operation;
constexpr RegisterOf kQues = &StatusRegisters::questionable;

constexpr CommandRow kRows[] = {
    {"STATus:OPERation[:EVENt]", "STATUS:OPERATION:EVENT", Allows::Query, 0, event<kOper>, ""},
    {"STATus:OPERation:CONDition", "STATUS:OPERATION:CONDITION", Allows::Query, 0, condition<kOper>, ""},
    {"STATus:OPERation:ENABle", "STATUS:OPERATION:ENABLE", Allows::Both, 1, mask<kOper, &ScpiRegister::enable>,
     "<0..32767>", &kMaskRange},
    {"STATus:OPERation:PTRansition", "STATUS:OPERATION:PTRANSITION", Allows::Both, 1,
     mask<kOper, &ScpiRegister::positive>, "<0..32767>", &kPositiveRange},
    {"STATus:OPERation:NTRansition", "STATUS:OPERATION:NTRANSITION", Allows::Both, 1,
     mask<kOper, &ScpiRegister::negative>, "<0..32767>", &kMaskRange},
    {"STATus:QUEStionable[:EVENt]", "STATUS:QUESTIONABLE:EVENT", Allows::Query, 0, event<kQues>, ""},
    {"STATus:QUEStionable:CONDition", "STATUS:QUESTIONABLE:CONDITION", Allows::Query, 0, condition<kQues>, ""},
    {"STATus:QUEStionable:ENABle", "STATUS:QUESTIONABLE:ENABLE", Allows::Both, 1, mask<kQues, &ScpiRegister::enable>,
     "<0..32767>", &kMaskRange},
    {"STATus:QUEStionable:PTRansition", "STATUS:QUESTIONABLE:PTRANSITION", Allows::Both, 1,
     mask<kQues, &ScpiRegister::positive>, "<0..32767>", &kPositiveRange},
    {"STATus:QUEStionable:NTRansition", "STATUS:QUESTIONABLE:NTRANSITION", Allows::Both, 1,
     mask<kQues, &ScpiRegister::negative>, "<0..32767>", &kMaskRange},
    {"STATus:PRESet", "STATUS:PRESET", Allows::Command, 0, preset, ""},
};

}  // namespace

std::span<const CommandRow> statusCommands() { return kRows; }

}  // namespace sim
