// One table, two renderings: --help's columns of fixed-width text, and the manual's roff.
#include "server/reference_rows.h"

namespace sim {
namespace {

// Hyphens as minus signs, backslashes as characters; a line that starts with a dot or a quote
// would be a request, so it starts with a zero-width character.
std::string escaped(const std::string& text, bool atLineStart) {
  std::string out;
  bool lineStart = atLineStart;
  for (char c : text) {
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else out += c;
    lineStart = c == '\n';
  }
  return out;
}

// The manual's items are sentences: each ends with a full stop.
std::string sentence(const std::string& text) { return text.empty() || text.back() == '.' ? text : text + "."; }

std::string spaces(int n) { return std::string(n > 0 ? static_cast<size_t>(n) : 0, ' '); }

// Each line of text at the given indent; the first one may follow something already on its line.
std::string indentedLines(const std::string& text, const std::string& firstPrefix, const std::string& prefix) {
  std::string out;
  size_t at = 0;
  for (bool first = true;; first = false) {
    size_t end = text.find('\n', at);
    out += (first ? firstPrefix : prefix) + text.substr(at, end - at) + "\n";
    if (end == std::string::npos) return out;
    at = end + 1;
  }
}

bool isPlaceholder(const std::string& word) {
  if (word.empty()) return false;
  for (char c : word)
    if (!((c >= 'A' && c <= 'Z') || c == '|')) return false;
  return true;
}

// A term's words: options and names bold, placeholders in italics ("FILE.s1p": FILE only).
std::string roffTerm(const std::string& term) {
  std::string out;
  size_t at = 0;
  while (at <= term.size()) {
    size_t end = term.find(' ', at);
    std::string word = term.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::string after = end == std::string::npos ? "" : " ";
    if (!word.empty() && word.back() == ',') {
      word.pop_back();
      after.insert(0, ",");
    }
    size_t dot = word.find('.');
    if (isPlaceholder(word)) {
      out += "\\fI" + escaped(word, false) + "\\fR";
    } else if (dot != std::string::npos && dot > 0 && isPlaceholder(word.substr(0, dot))) {
      out += "\\fI" + escaped(word.substr(0, dot), false) + "\\fB" + escaped(word.substr(dot), false) + "\\fR";
    } else {
      out += "\\fB" + escaped(word, false) + "\\fR";
    }
    out += after;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

}  // namespace

std::string helpText(std::span<const ReferenceGroup> groups, const HelpLayout& layout) {
  const std::string column = spaces(layout.rowIndent + layout.termWidth);
  std::string out;
  for (const ReferenceGroup& g : groups) {
    if (!g.leadIn.empty()) out += indentedLines(g.leadIn, spaces(layout.leadInIndent), spaces(layout.leadInIndent));
    for (const ReferenceRow& r : g.rows) {
      if (r.term.empty()) {
        out += indentedLines(r.text, column, column);
        continue;
      }
      const int pad = layout.termWidth - static_cast<int>(r.term.size());
      out += indentedLines(r.text, spaces(layout.rowIndent) + r.term + spaces(pad > 0 ? pad : 1), column);
    }
  }
  return out;
}

std::string manText(std::span<const ReferenceGroup> groups) {
  std::string out;
  for (const ReferenceGroup& g : groups) {
    if (!g.leadIn.empty()) out += ".PP\n" + roffEscape(g.leadIn) + "\n";
    for (const ReferenceRow& r : g.rows) {
      if (r.term.empty()) out += ".IP\n";
      else out += ".TP\n" + roffTerm(r.term) + "\n";
      out += roffEscape(sentence(r.text)) + "\n";
      if (!r.manualMore.empty()) out += roffEscape(r.manualMore) + "\n";
    }
  }
  return out;
}

std::string roffEscape(const std::string& text) { return escaped(text, true); }

}  // namespace sim
