#pragma once
// Matching a received header path against a command pattern such as
// "[SENSe#]:FREQuency:STARt": capitals are the short form, [] marks an optional node and #
// a node that takes a numeric suffix (only 1: the simulator has one channel and one port).
#include <string>
#include <string_view>
#include <vector>

#include "scpi/scpi_program.h"

namespace sim {

struct PatternNode {
  std::string longForm, shortForm;  // upper case
  bool optional = false;
  bool suffix = false;
};

std::vector<PatternNode> compilePattern(std::string_view pattern);

enum class Match { No, Yes, BadSuffix };

Match matchHeader(const std::vector<PatternNode>& pattern, const std::vector<HeaderNode>& path);

}  // namespace sim
