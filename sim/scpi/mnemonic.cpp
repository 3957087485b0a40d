/*
 * Compares upper-cased input with exactly two spellings, so an in-between form such as MLOGA for
 * MLOGarithmic is refused.
 */
#include "scpi/mnemonic.h"

#include <string>

#include "ascii.h"

namespace sim {

bool matchesMnemonic(std::string_view given, std::string_view longForm) {
  const std::string g = ascii::upperCase(given);
  std::string shortForm;
  for (char c : longForm)
    if ((c >= 'A' && c <= 'Z') || ascii::isDigit(c)) shortForm += c;
  return g == ascii::upperCase(longForm) || g == shortForm;
}

}  // namespace sim
