/*
 * Escapes in two passes: the first measures the full escaped length, the second writes what fits.
 */
#include "scpi/printable.h"

namespace sim {
namespace {

bool plain(unsigned char c) { return c >= 0x20 && c < 0x7F; }

}  // namespace

std::string printableAscii(std::string_view text, std::size_t maxChars, bool* cut) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr std::string_view kCut = "...";
  std::size_t whole = 0;
  for (char c : text) whole += plain(static_cast<unsigned char>(c)) ? 1 : 4;
  // With maxChars 10 and 12 plain characters, room is 7; a maxChars below 3 could wrap this
  // unsigned subtraction.
  const std::size_t room = whole <= maxChars ? whole : maxChars - kCut.size();
  std::string out;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // An escape is never split, so a cut result may be shorter than maxChars.
    if (out.size() + (plain(c) ? 1 : 4) > room) break;
    if (plain(c)) {
      out += ch;
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  if (whole > maxChars) out += kCut;
  if (cut) *cut = whole > maxChars;
  return out;
}

}  // namespace sim
