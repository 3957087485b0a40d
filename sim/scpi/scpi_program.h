#pragma once
// Splits one SCPI program message (a line) into message units and resolves their headers.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "scpi/result.h"

namespace sim {

struct HeaderNode {
  std::string mnemonic;  // as received
  int suffix = -1;       // numeric suffix, -1 when absent
};

struct MessageUnit {
  bool common = false;  // *RST, *IDN? ...
  bool query = false;
  std::string commonName;        // upper case, without '*' and '?'
  std::vector<HeaderNode> path;  // the full path, after resolving a relative header
  std::vector<std::string> params;
  std::string text;      // the unit as received, for logs and error details
  bool tooDeep = false;  // a header path deeper than kMaxHeaderDepth: path is empty
};

// The units before a faulty one run; the fault is reported after them, and the rest of the line
// is dropped.
struct ParsedLine {
  std::vector<MessageUnit> units;
  Result<> syntax;  // the -102 that ends the line early, if it does
};

// No command has more nodes than this; a header that resolves to more is undefined.
constexpr size_t kMaxHeaderDepth = 12;

// A header without a leading colon continues the branch of the previous one in the same line
// (SENSe:FREQuency:STARt 1GHz;STOP 2GHz); a leading colon or a new line starts from the root.
// Units end at ';' outside strings and blocks; parameters are parted by ','.
ParsedLine parseProgramLine(std::string_view line);

}  // namespace sim
