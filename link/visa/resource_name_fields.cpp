/*
 * Cuts the tail of a resource name into fields and converts them. An interface parser calls
 * split() first; takeClass() then drops a closing class keyword, so that count covers just the
 * fields before it. Fields are views into the caller's text, which must outlive them.
 */
#include <cstring>

#include "ascii.h"
#include "resource_name_fields.h"

namespace visa::rname {
namespace {

using ascii::equalsIgnoringCase;
using ascii::isDigit;

struct ClassName {
  const char* text;
  ResourceClass cls;
};

constexpr ClassName kClasses[] = {
    {"INSTR", ResourceClass::Instr},         {"SOCKET", ResourceClass::Socket}, {"INTFC", ResourceClass::Intfc},
    {"BACKPLANE", ResourceClass::Backplane}, {"MEMACC", ResourceClass::Memacc}, {"RAW", ResourceClass::Raw},
};

}  // namespace

bool Fields::split(std::string_view text) {
  count = 0;
  if (text.empty()) return true;
  for (;;) {
    if (count == kMax) return false;
    size_t at = text.find("::");
    item[count++] = text.substr(0, at);
    // Also catches a trailing separator: "5::" leaves an empty text for the second pass.
    if (item[count - 1].empty()) return false;
    if (at == std::string_view::npos) return true;
    text.remove_prefix(at + 2);
  }
}

// On false out keeps its value, so callers set their default class beforehand.
bool Fields::takeClass(ResourceClass& out) {
  if (count == 0) return false;
  for (const ClassName& c : kClasses)
    if (equalsIgnoringCase(item[count - 1], c.text)) {
      out = c.cls;
      --count;
      return true;
    }
  return false;
}

bool parseNumber(std::string_view text, unsigned max, unsigned& out) {
  // Five digits reach at most 99999, so value cannot overflow; leading zeros count towards the
  // five.
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (char c : text) {
    if (!isDigit(c)) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > max) return false;
  out = value;
  return true;
}

void copyField(std::string_view from, char* to) {
  std::memcpy(to, from.data(), from.size());
  to[from.size()] = '\0';
}

const char* className(ResourceClass cls) {
  for (const ClassName& c : kClasses)
    if (c.cls == cls) return c.text;
  return "INSTR";
}

}  // namespace visa::rname
