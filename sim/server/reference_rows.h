#pragma once
// A reference table of vnasim (its options, devices, faults) in the two forms it is read in:
// as --help prints it and as its manual page sets it. Both are made from the same rows, so the
// two cannot drift apart.
#include <span>
#include <string>
#include <vector>

namespace sim {

struct ReferenceRow {
  std::string term;  // "--port N", "series-rlc", "opc-late SECONDS"; empty: a note on the row above
  std::string text;  // wrapped as --help prints it, its lines joined by '\n'
  // What the manual says beyond --help, after text: a sentence or more that the one-screen
  // summary leaves out.
  std::string manualMore = {};
};

// Rows under a lead-in paragraph (none when empty).
struct ReferenceGroup {
  std::string leadIn;
  std::vector<ReferenceRow> rows;
};

// Where --help puts a group: its lead-in at leadInIndent, each term at rowIndent and its text at
// rowIndent + termWidth (one space after a term that long or longer); a note's lines at that column.
struct HelpLayout {
  int leadInIndent;
  int rowIndent;
  int termWidth;
};

std::string helpText(std::span<const ReferenceGroup> groups, const HelpLayout& layout);

// roff for the manual page: a lead-in is a paragraph (.PP), a row a tagged paragraph (.TP) whose
// term is bold with its placeholders (N, DIR, FILE) in italics, a note a paragraph at the rows'
// indent (.IP).
std::string manText(std::span<const ReferenceGroup> groups);
// Text for roff: its hyphens as minus signs and backslashes as characters, and no line that
// roff would take for a request.
std::string roffEscape(const std::string& text);

}  // namespace sim
