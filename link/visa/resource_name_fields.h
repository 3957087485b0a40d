#pragma once
// The pieces resource names are made of, shared by the TCPIP parser and the other interfaces'.
#include <cstddef>
#include <string_view>

#include "resource.h"

namespace visa::rname {

// The "::"-separated fields of a name's tail; an empty field makes the whole name malformed.
struct Fields {
  static constexpr size_t kMax = 8;
  std::string_view item[kMax];
  size_t count = 0;
  // Splits text; false when a field is empty or there are too many.
  bool split(std::string_view text);
  // Takes the last field off when it names a class; false when it does not.
  bool takeClass(ResourceClass& out);
};

// A decimal number of at most five digits no greater than max.
// The TCP port a HiSLIP server listens on when its name gives none.
constexpr std::uint16_t kHislipPort = 4880;

bool parseNumber(std::string_view text, unsigned max, unsigned& out);
// The class's keyword as names write it ("INSTR").
const char* className(ResourceClass cls);
// Copies text into a NUL-terminated buffer known to be large enough.
void copyField(std::string_view from, char* to);

bool parseTcpip(std::string_view rest, Resource& out);
bool parseOtherInterface(std::string_view rest, Resource& out);

}  // namespace visa::rname
