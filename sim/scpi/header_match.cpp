/*
 * Matches the header a client sent against patterns such as "[:SENSe]:SWEep#4", in which nodes may
 * be optional or carry a numeric suffix. compilePattern() turns the text into nodes once;
 * matchHeader() then walks nodes and header together, backtracking over optional ones, and
 * collects a suffix for each # node. displayPattern() gives the pattern without the suffix limits.
 */
#include "scpi/header_match.h"

#include <cctype>

#include "ascii.h"

namespace sim {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// suffixes holds one entry per # node matched so far; on failure it is left as it was.
Match matchFrom(const std::vector<PatternNode>& pat, size_t pi, const std::vector<HeaderNode>& path, size_t hi,
                std::vector<int>& suffixes) {
  if (pi == pat.size()) return hi == path.size() ? Match::Yes : Match::No;
  const PatternNode& n = pat[pi];
  Match result = Match::No;
  const size_t mark = suffixes.size();
  if (hi < path.size()) {
    std::string m = ascii::upperCase(path[hi].mnemonic);
    if (m == n.longForm || m == n.shortForm) {
      if (n.suffix) suffixes.push_back(path[hi].suffix);
      result = matchFrom(pat, pi + 1, path, hi + 1, suffixes);
      const int given = path[hi].suffix;
      // Judged only once the rest has matched, so a wrong number is told apart from an unknown
      // header. For "SWEep#4", SWE5 and SWE0 give BadSuffix; a maxSuffix of 0 sets no upper limit,
      // and a node without # admits no number.
      if (result == Match::Yes && given >= 0) {
        const bool inRange = n.suffix && given >= 1 && (n.maxSuffix == 0 || given <= n.maxSuffix);
        if (!inRange) result = Match::BadSuffix;
      }
      if (result == Match::No) suffixes.resize(mark);
    }
  }
  // Skipping comes second: "[:TRACe]:TRACe" given TRAC first spends it on the optional node, fails
  // at the next, then skips and matches. BadSuffix does not come here, so it stands.
  if (result == Match::No && n.optional) {
    // A skipped # node still gets an entry, -1, so positions in suffixes stay in step with the
    // pattern.
    if (n.suffix) suffixes.push_back(-1);
    result = matchFrom(pat, pi + 1, path, hi, suffixes);
    if (result == Match::No) suffixes.resize(mark);
  }
  return result;
}

}  // namespace

std::vector<PatternNode> compilePattern(std::string_view pattern) {
  std::vector<PatternNode> nodes;
  size_t i = 0;
  while (i < pattern.size()) {
    PatternNode n;
    if (pattern[i] == '[') {
      // The bracket makes only the node right behind it optional.
      n.optional = true;
      ++i;
    }
    if (i < pattern.size() && pattern[i] == ':') ++i;
    while (i < pattern.size() && std::isalpha(static_cast<unsigned char>(pattern[i]))) {
      char c = pattern[i++];
      // Capitals alone form the short form, and all letters the long one: "SWEep" gives SWE and
      // SWEEP, and nothing between them matches.
      if (std::isupper(static_cast<unsigned char>(c))) n.shortForm += c;
      n.longForm += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (i < pattern.size() && pattern[i] == '#') {
      n.suffix = true;
      ++i;
      while (i < pattern.size() && isDigit(pattern[i])) n.maxSuffix = n.maxSuffix * 10 + (pattern[i++] - '0');
    }
    if (i < pattern.size() && pattern[i] == ']') ++i;
    nodes.push_back(std::move(n));
  }
  return nodes;
}

std::string displayPattern(std::string_view pattern) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    out += pattern[i];
    // The digits after # are the limit and are dropped: "SWEep#4" is shown as "SWEep#".
    if (pattern[i] == '#')
      while (i + 1 < pattern.size() && isDigit(pattern[i + 1])) ++i;
  }
  return out;
}

HeaderMatch matchHeader(const std::vector<PatternNode>& pattern, const std::vector<HeaderNode>& path) {
  HeaderMatch m;
  m.match = matchFrom(pattern, 0, path, 0, m.suffixes);
  // BadSuffix can leave entries behind, so the list is emptied for all but a full match.
  if (m.match != Match::Yes) m.suffixes.clear();
  return m;
}

}  // namespace sim
