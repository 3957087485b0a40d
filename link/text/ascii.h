#pragma once
// Character classes for bytes that come from outside: plain ASCII rules, never the C library's
// locale-dependent ones, and safe for any byte value.

namespace ascii {

constexpr bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool isDigit(char c) { return isDigit(static_cast<unsigned char>(c)); }

// C's white space: the blank and the bytes 0x09 to 0x0D.
constexpr bool isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool isSpace(char c) { return isSpace(static_cast<unsigned char>(c)); }

}  // namespace ascii
