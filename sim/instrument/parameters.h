#pragma once
// Reading a unit's parameters and writing replies, for the command handlers: SCPI character,
// numeric, string and boolean program data, and the response forms. A parameter that is not what
// the command takes is a Failure, with the error the command raises for it.
#include <initializer_list>
#include <string>
#include <string_view>

#include "instrument/call.h"
#include "scpi/mnemonic.h"
#include "scpi/result.h"
#include "scpi/scpi_numeric.h"

namespace sim {

// MINimum, MAXimum or DEFault: the value it names in r.
bool rangeWord(std::string_view given, const NumericRange& r, double& v);
// Parameter i as a number in the unit; -104 or -131 when it is not one.
Result<double> numberParam(const Call& c, size_t i, Unit unit);
// A numeric setting's value: a number in range, or MINimum/MAXimum/DEFault; -222 out of range.
Result<double> settingValue(const Call& c, Unit unit, const NumericRange& r);
// A whole-number setting, queried or set (rounded): a handler's whole work.
void wholeNumberSetting(Call& c, const NumericRange& r, int& value);
// Parameter i as string data ('...' or "...", a doubled quote standing for one), 1 to 64
// characters, none a control character (-151).
Result<std::string> stringParam(const Call& c, size_t i);
// Parameter i as a file name of the store: string data that names a plain file (-257 when not).
Result<std::string> fileNameParam(const Call& c, size_t i);
// Parameter i as block data: a definite-length block (#<digits><length><bytes>) or an indefinite
// one (#0<bytes>, to the end of the message); -104 when it is not one.
Result<std::string_view> blockParam(const Call& c, size_t i);
// ON, OFF, 1 or 0.
Result<bool> booleanParam(const Call& c);
// Parameter i (the first by default) as one of the given words (long forms), as its index; -224
// when none.
Result<int> choiceParam(const Call& c, std::initializer_list<std::string_view> words, size_t i = 0);

// Whether the channel's data is complete: not while its sweep runs (false, with retryAt set to
// its end).
bool sweepComplete(Call& c, const Channel& ch);

// Replies: a number as analysers print it (a non-finite one as SCPI stands it in), a boolean as 1
// or 0, string data quoted.
std::string number(double v);
inline std::string flag(bool on) { return on ? "1" : "0"; }
std::string quoted(const std::string& s);

}  // namespace sim
