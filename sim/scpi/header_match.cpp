#include "scpi/header_match.h"

#include <cctype>

#include "ascii.h"

namespace sim {
namespace {

Match matchFrom(const std::vector<PatternNode>& pat, size_t pi, const std::vector<HeaderNode>& path, size_t hi) {
  if (pi == pat.size()) return hi == path.size() ? Match::Yes : Match::No;
  const PatternNode& n = pat[pi];
  Match result = Match::No;
  if (hi < path.size()) {
    std::string m = ascii::upperCase(path[hi].mnemonic);
    if (m == n.longForm || m == n.shortForm) {
      result = matchFrom(pat, pi + 1, path, hi + 1);
      if (result == Match::Yes && path[hi].suffix >= 0 && (!n.suffix || path[hi].suffix != 1))
        result = Match::BadSuffix;
    }
  }
  if (result == Match::No && n.optional) result = matchFrom(pat, pi + 1, path, hi);
  return result;
}

}  // namespace

std::vector<PatternNode> compilePattern(std::string_view pattern) {
  std::vector<PatternNode> nodes;
  size_t i = 0;
  while (i < pattern.size()) {
    PatternNode n;
    if (pattern[i] == '[') {
      n.optional = true;
      ++i;
    }
    if (i < pattern.size() && pattern[i] == ':') ++i;
    while (i < pattern.size() && std::isalpha(static_cast<unsigned char>(pattern[i]))) {
      char c = pattern[i++];
      if (std::isupper(static_cast<unsigned char>(c))) n.shortForm += c;
      n.longForm += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (i < pattern.size() && pattern[i] == '#') {
      n.suffix = true;
      ++i;
    }
    if (i < pattern.size() && pattern[i] == ']') ++i;
    nodes.push_back(std::move(n));
  }
  return nodes;
}

Match matchHeader(const std::vector<PatternNode>& pattern, const std::vector<HeaderNode>& path) {
  return matchFrom(pattern, 0, path, 0);
}

}  // namespace sim
