#pragma once
// Text from a client, made safe to show: to an operator's terminal (the log) or to a client (an
// error entry's detail). Control and non-ASCII bytes become \xHH, and a long text is cut, the
// cut marked with "...".
#include <cstddef>
#include <string>
#include <string_view>

namespace sim {

// At most maxChars characters of printable ASCII (maxChars >= 3); cut, if given, tells whether
// the text was cut.
std::string printableAscii(std::string_view text, std::size_t maxChars, bool* cut = nullptr);

}  // namespace sim
