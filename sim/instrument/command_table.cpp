#include "instrument/command_table.h"

#include <optional>

#include "analyser/status_follow.h"
#include "instrument/parameters.h"
#include "scpi/header_match.h"

namespace sim {
namespace {

struct CompiledRow {
  const CommandRow* row;
  std::vector<PatternNode> nodes;  // empty for a common command
};

const std::vector<CompiledRow>& compiledTable() {
  static const std::vector<CompiledRow> table = [] {
    std::vector<CompiledRow> t;
    for (auto group : {commonCommands, senseCommands, sourceCommands, triggerCommands, calculateCommands,
                       statusCommands, systemCommands})
      for (const CommandRow& r : group())
        t.push_back({&r, r.pattern[0] == '*' ? std::vector<PatternNode>{} : compilePattern(r.pattern)});
    return t;
  }();
  return table;
}

// Finds the row of a unit; badSuffix tells a known header with a wrong suffix from an unknown one.
const CommandRow* findRow(const MessageUnit& unit, bool& badSuffix) {
  badSuffix = false;
  for (const CompiledRow& r : compiledTable()) {
    if (unit.common) {
      if (r.row->pattern[0] == '*' && unit.commonName == r.row->pattern + 1) return r.row;
      continue;
    }
    if (r.nodes.empty()) continue;
    Match m = matchHeader(r.nodes, unit.path);
    if (m == Match::BadSuffix) badSuffix = true;
    if (m == Match::Yes) return r.row;
  }
  return nullptr;
}

// The range of a numeric setting, for MINimum/MAXimum/DEFault; none for other rows.
std::optional<NumericRange> rangeOf(const CommandRow& row, const Settings& s) {
  if (row.rangeFor) return row.rangeFor(s);
  if (row.range) return *row.range;
  return std::nullopt;
}

// The parameter count a unit must have; a setting's query takes none, or MINimum/MAXimum/DEFault.
bool checkParameterCount(Call& c, const CommandRow& row) {
  int expected = row.params;
  if (c.unit.query && row.allows != Allows::Query) expected = 0;
  int given = static_cast<int>(c.params().size());
  if (c.unit.query && (row.range || row.rangeFor) && given == 1) return true;
  if (expected < 0 && given == 0) return c.error(kMissingParameter, c.unit.text), false;
  if (expected >= 0 && given < expected) return c.error(kMissingParameter, c.unit.text), false;
  if (expected >= 0 && given > expected) return c.error(kParameterNotAllowed, c.unit.text), false;
  for (const std::string& p : c.params())
    if (p.empty()) return c.error(kSyntaxError, c.unit.text), false;
  return true;
}

// The status registers follow the instrument before and after each command, so that no edge
// is missed.
void followConditions(Call& c) { followInstrumentState(c.status, c.meas, c.settings, c.now); }

void run(Call& c) {
  if (c.unit.tooDeep) return c.error(kUndefinedHeader, c.unit.text);
  bool badSuffix = false;
  const CommandRow* row = findRow(c.unit, badSuffix);
  if (row == nullptr) return c.error(badSuffix ? kHeaderSuffixOutOfRange : kUndefinedHeader, c.unit.text);
  if (c.unit.query ? row->allows == Allows::Command : row->allows == Allows::Query)
    return c.error(kUndefinedHeader, c.unit.text);
  if (!c.unit.query) {
    if (auto reject = rejection(c.fault, row->name)) {
      c.status.raise(reject->first, reject->second, true);  // the fault's entry, as long as it is
      c.failed = true;
      return;
    }
  }
  if (!checkParameterCount(c, *row)) return;
  if (const auto range = rangeOf(*row, c.settings); c.unit.query && range && c.params().size() == 1) {
    double v;
    if (!rangeWord(c.params()[0], *range, v)) return c.error(kIllegalParameterValue, c.params()[0]);
    return c.reply(number(v));
  }
  row->handler(c);
  // Changing what the sweep measures ends a sweep in progress, as analysers do.
  if (row->abortsSweep && !c.unit.query && !c.failed && c.retryAt < 0) c.meas.abort(c.now);
}

}  // namespace

void Call::reply(std::string text) {
  // Large replies ask for room first (roomForReply); this bound holds for every reply.
  if (!conv.fitsTheLine(text.size())) return refuseForRoom(*this);
  conv.addReply(std::move(text));
}

void Call::replyData(std::string unitText) {
  reply(std::move(unitText));
  conv.responseCarriesData = true;
}

void Call::error(int code, const std::string& detail) {
  status.raise(code, detail);
  failed = true;
}

void dispatch(Call& c) {
  followConditions(c);
  run(c);
  followConditions(c);
}

std::string commandListing() {
  std::string out;
  for (const CompiledRow& compiled : compiledTable()) {
    const CommandRow& r = *compiled.row;
    const bool ranged = r.range || r.rangeFor;
    std::string line = r.pattern;
    if (r.allows != Allows::Query && r.syntax[0]) line += std::string(" ") + r.syntax;
    if (ranged) line += "|MINimum|MAXimum|DEFault";
    if (r.allows == Allows::Both) line += "   and  " + std::string(r.pattern) + "?";
    if (r.allows == Allows::Query) line += r.syntax[0] ? std::string("? ") + r.syntax : "?";
    if (ranged && r.allows == Allows::Both) line += " [MINimum|MAXimum|DEFault]";
    out += line + "\n";
  }
  return out;
}

}  // namespace sim
