#pragma once
// Reading a unit's parameters and writing replies, for the command handlers: SCPI character,
// numeric, string and boolean program data, and the response forms.
#include <string>
#include <string_view>

#include "instrument/command_table.h"
#include "scpi/mnemonic.h"
#include "scpi/scpi_numeric.h"

namespace sim {

// MINimum, MAXimum or DEFault: the value it names in r.
bool rangeWord(std::string_view given, const NumericRange& r, double& v);
// Parameter i as a number in the unit; raises -104 or -131 when it is not one.
bool numberParam(Call& c, size_t i, Unit unit, double& v);
// A numeric setting's value: a number in range, or MINimum/MAXimum/DEFault; -222 out of range.
bool settingValue(Call& c, Unit unit, const NumericRange& r, double& v);
// A whole-number setting, queried or set (rounded): true when it was set.
bool wholeNumberSetting(Call& c, const NumericRange& r, int& value);
// Parameter i as string data ('...' or "...", a doubled quote standing for one), 1 to 64
// characters.
bool stringParam(Call& c, size_t i, std::string& out);
// Parameter i as a file name of the store: string data that names a plain file (-257 when not).
bool fileNameParam(Call& c, size_t i, std::string& out);
// Parameter i as block data: a definite-length block (#<digits><length><bytes>) or an indefinite
// one (#0<bytes>, to the end of the message); -104 when it is not one.
bool blockParam(Call& c, size_t i, std::string_view& bytes);
// ON, OFF, 1 or 0.
bool booleanParam(Call& c, bool& v);
// Parameter i (the first by default) as one of the given words (long forms), as its index; -224
// when none.
bool choiceParam(Call& c, std::initializer_list<std::string_view> words, int& index, size_t i = 0);

// Whether the channel's data is complete: not while its sweep runs (false, with retryAt set to
// its end).
bool sweepComplete(Call& c, const Channel& ch);
// Whether a reply of about this many bytes may be made now. A large one waits for room in the
// output budget (false, with retryAt set), at most kMaxRoomWaitSeconds a line; past that, or when
// the line's replies would pass the budget on their own, it is refused with -225 (false).
bool roomForReply(Call& c, size_t bytes);
// The -225 of a reply that has no room.
void refuseForRoom(Call& c);

// Replies: a number as analysers print it, a boolean as 1 or 0, string data quoted.
std::string number(double v);
inline std::string flag(bool on) { return on ? "1" : "0"; }
std::string quoted(const std::string& s);

}  // namespace sim
