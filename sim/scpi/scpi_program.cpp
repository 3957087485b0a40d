#include "scpi/scpi_program.h"

#include <cctype>

namespace sim {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Splits at sep outside quoted strings ("..." or '...'); false if a quote is left open.
bool splitOutsideQuotes(std::string_view s, char sep, std::vector<std::string_view>& parts) {
  char quote = 0;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == sep) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(s.substr(start));
  return quote == 0;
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
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + (c - '0');
  }
  node.suffix = v;
  return true;
}

}  // namespace

ParsedLine parseProgramLine(std::string_view line) {
  ParsedLine out;
  std::vector<std::string_view> pieces;
  if (!splitOutsideQuotes(line, ';', pieces)) {
    out.syntaxError = true;
    out.errorDetail = "unterminated string";
    return out;
  }
  std::vector<HeaderNode> branch;  // the previous header's path without its last node
  for (std::string_view piece : pieces) {
    piece = trim(piece);
    if (piece.empty()) continue;
    size_t split = 0;
    while (split < piece.size() && !isSpace(piece[split])) ++split;
    std::string_view header = piece.substr(0, split);
    std::string_view args = trim(piece.substr(split));

    MessageUnit unit;
    unit.text = std::string(piece);
    if (!header.empty() && header.back() == '?') {
      unit.query = true;
      header.remove_suffix(1);
    }
    if (!header.empty() && header.front() == '*') {
      unit.common = true;
      for (char c : header.substr(1)) {
        if (!std::isalpha(static_cast<unsigned char>(c))) {
          out.syntaxError = true;
          out.errorDetail = unit.text;
          return out;
        }
        unit.commonName += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      }
    } else {
      bool absolute = !header.empty() && header.front() == ':';
      if (absolute) header.remove_prefix(1);
      std::vector<std::string_view> tokens;
      splitOutsideQuotes(header, ':', tokens);
      unit.path = absolute ? std::vector<HeaderNode>{} : branch;
      for (std::string_view t : tokens) {
        HeaderNode node;
        if (!parseNode(t, node)) {
          out.syntaxError = true;
          out.errorDetail = unit.text;
          return out;
        }
        unit.path.push_back(std::move(node));
      }
      branch.assign(unit.path.begin(), unit.path.end() - 1);
    }
    if (!args.empty()) {
      std::vector<std::string_view> params;
      if (!splitOutsideQuotes(args, ',', params)) {
        out.syntaxError = true;
        out.errorDetail = unit.text;
        return out;
      }
      for (std::string_view p : params) unit.params.emplace_back(trim(p));
    }
    out.units.push_back(std::move(unit));
  }
  return out;
}

}  // namespace sim
