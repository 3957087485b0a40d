#include "scpi/scpi_program.h"

#include <cctype>

namespace sim {
namespace {

// IEEE 488.2 white space: every byte from 0 to 32 but LF, which ends the message (so CR, VT, FF).
bool isSpace(char c) { return static_cast<unsigned char>(c) <= 0x20 && c != '\n'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

void skipSpace(std::string_view s, size_t& i) {
  while (i < s.size() && isSpace(s[i])) ++i;
}

bool parseNode(std::string_view token, HeaderNode& node) {
  size_t letters = 0;
  while (letters < token.size() && (std::isalpha(static_cast<unsigned char>(token[letters])) || token[letters] == '_'))
    ++letters;
  if (letters == 0 || letters > 12) return false;
  node.mnemonic = std::string(token.substr(0, letters));
  std::string_view digits = token.substr(letters);
  if (digits.empty()) return true;
  if (digits.size() > 6) return false;
  int v = 0;
  for (char c : digits) {
    if (!isDigit(c)) return false;
    v = v * 10 + (c - '0');
  }
  node.suffix = v;
  return true;
}

// One parameter from s[i], which is not white space; i ends past it (at ',', ';', the end, or
// white space before one of those). A string runs to its closing quote (a doubled quote stays in
// it) and a definite-length block to the length its header gives, whatever bytes they hold: a
// ';' or a quote inside is data. An indefinite-length block (#0) runs to the end of the message.
// -102, with the reason, when the parameter is cut short.
Result<> scanParameter(std::string_view s, size_t& i) {
  const char first = s[i];
  if (first == '#' && i + 1 < s.size() && isDigit(s[i + 1])) {
    const size_t digits = static_cast<size_t>(s[i + 1] - '0');
    if (digits == 0) {
      i = s.size();
      return {};
    }
    if (i + 2 + digits > s.size()) return Failure{kSyntaxError, "block header cut short"};
    size_t length = 0;
    for (size_t k = i + 2; k < i + 2 + digits; ++k) {
      if (!isDigit(s[k])) return Failure{kSyntaxError, "block header is not a number"};
      length = length * 10 + static_cast<size_t>(s[k] - '0');
    }
    const size_t data = i + 2 + digits;
    if (length > s.size() - data) return Failure{kSyntaxError, "block shorter than its header says"};
    i = data + length;
    skipSpace(s, i);
    if (i < s.size() && s[i] != ',' && s[i] != ';') return Failure{kSyntaxError, "data after a block"};
    return {};
  }
  if (first == '"' || first == '\'') {
    for (++i;; ++i) {
      if (i >= s.size()) return Failure{kSyntaxError, "unterminated string"};
      if (s[i] == first) {
        if (i + 1 < s.size() && s[i + 1] == first) {
          ++i;  // a doubled quote is one quote of the string
          continue;
        }
        ++i;
        break;
      }
    }
  }
  while (i < s.size() && s[i] != ',' && s[i] != ';') ++i;
  return {};
}

// The parameters from s[i] to the unit's ';' or the end; i ends there.
Result<> scanParameters(std::string_view s, size_t& i, std::vector<std::string>& params) {
  skipSpace(s, i);
  if (i >= s.size() || s[i] == ';') return {};
  for (;;) {
    skipSpace(s, i);
    const size_t start = i;
    if (i < s.size() && s[i] != ',' && s[i] != ';') {
      if (Result<> scanned = scanParameter(s, i); !scanned) return scanned;
    }
    // A block's data is kept whole; other parameters lose the white space around them.
    const std::string_view text = s.substr(start, i - start);
    params.emplace_back(text.size() > 0 && text[0] == '#' ? text : trim(text));
    skipSpace(s, i);
    if (i >= s.size() || s[i] == ';') return {};
    ++i;  // the ','
  }
}

}  // namespace

ParsedLine parseProgramLine(std::string_view line) {
  ParsedLine out;
  std::vector<HeaderNode> branch;  // the previous header's path without its last node
  bool branchTooDeep = false;      // ... which was deeper than any header can be
  size_t i = 0;
  for (;;) {
    skipSpace(line, i);
    const size_t start = i;
    size_t headerEnd = i;
    while (headerEnd < line.size() && !isSpace(line[headerEnd]) && line[headerEnd] != ';') ++headerEnd;
    std::string_view header = line.substr(start, headerEnd - start);
    MessageUnit unit;
    i = headerEnd;
    const Result<> scanned = scanParameters(line, i, unit.params);
    unit.text = std::string(trim(line.substr(start, i - start)));
    if (!scanned) {
      // The rest of the line cannot be parted into units.
      out.syntax = Failure{kSyntaxError, scanned.failure().detail + ": " + std::string(trim(line.substr(start)))};
      return out;
    }
    const bool empty = header.empty() && unit.params.empty();
    if (!empty) {
      bool good = !header.empty();
      if (good && header.back() == '?') {
        unit.query = true;
        header.remove_suffix(1);
      }
      if (good && !header.empty() && header.front() == '*') {
        unit.common = true;
        for (char c : header.substr(1)) {
          if (!std::isalpha(static_cast<unsigned char>(c))) good = false;
          unit.commonName += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
      } else if (good) {
        const bool absolute = !header.empty() && header.front() == ':';
        if (absolute) header.remove_prefix(1);
        size_t depth = absolute ? 0 : branch.size();
        if (!absolute && branchTooDeep) depth = kMaxHeaderDepth + 1;
        for (char c : header) depth += c == ':';
        ++depth;
        if (depth > kMaxHeaderDepth) {
          // Deeper than any command: undefined, and so is every header relative to it. The
          // path is not built, so that a line's parsed form stays as long as the line.
          unit.tooDeep = true;
          branch.clear();
          branchTooDeep = true;
        } else {
          if (!absolute) unit.path = branch;
          for (size_t from = 0; good;) {
            const size_t colon = header.find(':', from);
            HeaderNode node;
            good = parseNode(header.substr(from, colon == std::string_view::npos ? colon : colon - from), node);
            unit.path.push_back(std::move(node));
            if (colon == std::string_view::npos) break;
            from = colon + 1;
          }
          branch.assign(unit.path.begin(), unit.path.end() - 1);
          branchTooDeep = false;
        }
      }
      if (!good) {
        out.syntax = Failure{kSyntaxError, unit.text};
        return out;
      }
      out.units.push_back(std::move(unit));
    }
    if (i >= line.size()) return out;
    ++i;  // the ';'
  }
}

}  // namespace sim
