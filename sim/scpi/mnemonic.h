#pragma once
// SCPI mnemonics in long and short form: "MLOGarithmic" is matched by MLOG and MLOGARITHMIC, in
// any case; the capitals (and digits) of the long form are its short form.
#include <string_view>

namespace sim {

bool matchesMnemonic(std::string_view given, std::string_view longForm);

}  // namespace sim
