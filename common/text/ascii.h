#pragma once
// Character classes and case for bytes that come from outside: plain ASCII rules, never the C
// library's locale-dependent ones, and safe for any byte value.
#include <string>
#include <string_view>

namespace ascii {

constexpr bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool isDigit(char c) { return isDigit(static_cast<unsigned char>(c)); }

// C's white space: the blank and the bytes 0x09 to 0x0D.
constexpr bool isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool isSpace(char c) { return isSpace(static_cast<unsigned char>(c)); }

constexpr char toLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char toUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (toLower(a[i]) != toLower(b[i])) return false;
  return true;
}

inline std::string upperCase(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = toUpper(c);
  return u;
}

}  // namespace ascii
