#pragma once
// Matching a received header path against a command pattern such as
// "CALCulate#:MARKer#10:X": capitals are the short form, [] marks an optional node and # a node
// that takes a numeric suffix. A # alone is a channel number, which the command layer resolves;
// # with a number takes a suffix from 1 to that number. A suffix on any other node is out of
// range.
#include <string>
#include <string_view>
#include <vector>

#include "scpi/scpi_program.h"

namespace sim {

struct PatternNode {
  std::string longForm, shortForm;  // upper case
  bool optional = false;
  bool suffix = false;
  int maxSuffix = 0;  // 0: a channel number
};

std::vector<PatternNode> compilePattern(std::string_view pattern);
// The pattern as the command listing shows it: without the suffix bounds.
std::string displayPattern(std::string_view pattern);

enum class Match { No, Yes, BadSuffix };

// A header's numeric suffixes, one per # node of the pattern in order: -1 where none was given.
struct HeaderMatch {
  Match match = Match::No;
  std::vector<int> suffixes;
};

HeaderMatch matchHeader(const std::vector<PatternNode>& pattern, const std::vector<HeaderNode>& path);

}  // namespace sim
