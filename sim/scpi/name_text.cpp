/*
 * Checks client text byte by byte: a first pass refuses single-byte controls, then a small UTF-8
 * decoder checks sequence lengths, code point ranges and the two-byte controls.
 */
#include "scpi/name_text.h"

#include <algorithm>

namespace sim {

bool hasControlByte(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c < 0x20 || c == 0x7f;
  });
}

bool isUtf8WithoutControls(std::string_view text) {
  if (hasControlByte(text)) return false;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // A continuation byte first, or the lead of an overlong or too-large form, is refused here.
    const int more = lead >= 0xc2 && lead <= 0xdf   ? 1
                     : lead >= 0xe0 && lead <= 0xef ? 2
                     : lead >= 0xf0 && lead <= 0xf4 ? 3
                                                    : 0;
    if (more == 0) return false;
    // The mask keeps the lead's payload bits: with two bytes to follow it is 0x0f, so E2
    // contributes 2.
    char32_t cp = lead & (0x3f >> more);
    if (static_cast<size_t>(more) >= text.size() - i) return false;  // cut short
    for (int k = 1; k <= more; ++k) {
      const auto c = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((c & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3f);
    }
    // Some overlong forms pass the lead test: E0 80 80 decodes to 0, below the 0x800 a three-byte
    // form must reach.
    const char32_t least = more == 1 ? 0x80 : more == 2 ? 0x800 : 0x10000;
    if (cp < least || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff) || cp <= 0x9f) return false;
    i += static_cast<size_t>(more) + 1;
  }
  return true;
}

}  // namespace sim
