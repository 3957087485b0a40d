#include "instrument/command_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "analyser/status_follow.h"
#include "instrument/parameters.h"
#include "scpi/header_match.h"

namespace sim {
namespace {

struct CompiledRow {
  const CommandRow* row;
  std::vector<PatternNode> nodes;  // empty for a common command
  int channelSuffix = -1;          // which of the header's suffixes is a channel number; -1: none
  std::string name;                // see CommandRow
};

bool isCommon(std::string_view pattern) { return pattern.starts_with('*'); }

std::vector<PatternNode> nodesOf(std::string_view pattern) {
  return isCommon(pattern) ? std::vector<PatternNode>{} : compilePattern(pattern);
}

std::string nameOf(std::string_view pattern) {
  if (isCommon(pattern)) return std::string(pattern);
  std::string name;
  for (const PatternNode& n : compilePattern(pattern)) name += (name.empty() ? "" : ":") + n.longForm;
  return name;
}

int channelSuffixOf(const std::vector<PatternNode>& nodes) {
  int index = 0;
  for (const PatternNode& n : nodes) {
    if (!n.suffix) continue;
    if (n.maxSuffix == 0) return index;
    ++index;
  }
  return -1;
}

const std::vector<CompiledRow>& compiledTable() {
  static const std::vector<CompiledRow> table = [] {
    std::vector<CompiledRow> t;
    for (auto group :
         {commonCommands, channelCommands, senseCommands, correctionCommands, sourceCommands, triggerCommands,
          calculateCommands, markerCommands, displayCommands, memoryCommands, statusCommands, systemCommands})
      for (const CommandRow& r : group()) {
        std::vector<PatternNode> nodes = nodesOf(r.pattern);
        const int channel = channelSuffixOf(nodes);
        t.push_back({&r, std::move(nodes), channel, nameOf(r.sameAs ? r.sameAs : r.pattern)});
      }
    // Another spelling names a row of the table: a pattern that names none is a slip of the pen.
    for (const CompiledRow& c : t) {
      auto spelled = [&](const CompiledRow& o) { return std::string_view(o.row->pattern) == c.row->sameAs; };
      if (c.row->sameAs && std::none_of(t.begin(), t.end(), spelled)) {
        std::fprintf(stderr, "vnasim: %s is another spelling of %s, which is no command\n", c.row->pattern,
                     c.row->sameAs);
        std::abort();
      }
    }
    return t;
  }();
  return table;
}

// Finds the row of a unit and its suffixes; badSuffix tells a known header with a wrong suffix
// from an unknown one.
const CompiledRow* findRow(const MessageUnit& unit, bool& badSuffix, std::vector<int>& suffixes) {
  badSuffix = false;
  for (const CompiledRow& r : compiledTable()) {
    if (unit.common) {
      if (isCommon(r.row->pattern) && unit.commonName == r.row->pattern + 1) return &r;
      continue;
    }
    if (r.nodes.empty()) continue;
    HeaderMatch m = matchHeader(r.nodes, unit.path);
    if (m.match == Match::BadSuffix) badSuffix = true;
    if (m.match == Match::Yes) {
      suffixes = std::move(m.suffixes);
      return &r;
    }
  }
  return nullptr;
}

// The channel a header addresses: the one its channel suffix names (which must exist), else the
// active one.
Result<> resolveChannel(Call& c, const CompiledRow& r) {
  const int n = r.channelSuffix >= 0 ? c.suffixes[static_cast<size_t>(r.channelSuffix)] : -1;
  c.channelGiven = n >= 0;
  c.channel = c.channelGiven ? c.analyser.channel(n) : &c.analyser.activeChannel();
  if (c.channel) return {};
  return Failure{kHeaderSuffixOutOfRange, c.unit.text + " (no channel " + std::to_string(n) + ")"};
}

// The range of a numeric setting, for MINimum/MAXimum/DEFault; none for other rows.
std::optional<NumericRange> rangeOf(const CommandRow& row, const ChannelSettings& s) {
  if (row.rangeFor) return row.rangeFor(s);
  if (row.range) return *row.range;
  return std::nullopt;
}

// The parameter count a unit must have; a setting's query takes none, or MINimum/MAXimum/DEFault.
Result<> checkParameterCount(const Call& c, const CommandRow& row) {
  int expected = row.params;
  if (c.unit.query && row.allows != Allows::Query) expected = row.queryParams;
  int given = static_cast<int>(c.params().size());
  if (c.unit.query && (row.range || row.rangeFor) && given == 1) return {};
  if ((expected < 0 && given == 0) || (expected >= 0 && given < expected))
    return Failure{kMissingParameter, c.unit.text};
  if (expected >= 0 && given > expected) return Failure{kParameterNotAllowed, c.unit.text};
  for (const std::string& p : c.params())
    if (p.empty()) return Failure{kSyntaxError, c.unit.text};
  return {};
}

// The status registers follow the instrument before and after each command, so that no edge
// is missed.
void followConditions(Call& c) { followInstrumentState(c.status, c.analyser, c.now); }

void run(Call& c) {
  if (c.unit.tooDeep) return c.error(kUndefinedHeader, c.unit.text);
  bool badSuffix = false;
  const CompiledRow* compiled = findRow(c.unit, badSuffix, c.suffixes);
  if (compiled == nullptr) return c.error(badSuffix ? kHeaderSuffixOutOfRange : kUndefinedHeader, c.unit.text);
  const CommandRow* row = compiled->row;
  if (const Result<> addressed = resolveChannel(c, *compiled); !addressed) return c.error(addressed.failure());
  if (c.unit.query ? row->allows == Allows::Command : row->allows == Allows::Query)
    return c.error(kUndefinedHeader, c.unit.text);
  if (!c.unit.query) {
    if (const Result<> admitted = faultAdmits(c.fault, compiled->name); !admitted) {
      // The fault's entry as long as it is, which no error a command raises may be.
      c.status.raise(admitted.failure().code, admitted.failure().detail, true);
      c.failed = true;
      return;
    }
  }
  if (const Result<> counted = checkParameterCount(c, *row); !counted) return c.error(counted.failure());
  if (const auto range = rangeOf(*row, c.settings()); c.unit.query && range && c.params().size() == 1) {
    double v;
    if (!rangeWord(c.params()[0], *range, v)) return c.error(kIllegalParameterValue, c.params()[0]);
    return c.reply(number(v));
  }
  const int channelNumber = c.settings().number;
  row->handler(c);
  // Changing what a channel measures ends its sweep in progress, as analysers do; a command for
  // no channel in particular (*RST) ends every channel's.
  if (row->abortsSweep && !c.unit.query && !c.failed && c.retryAt < 0) {
    if (compiled->channelSuffix < 0) c.analyser.abort(c.now);
    else if (Channel* ch = c.analyser.channel(channelNumber)) ch->meas.abort(c.now);
  }
}

}  // namespace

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
    const std::string pattern = displayPattern(r.pattern);
    std::string line = pattern;
    if (r.allows != Allows::Query && r.syntax[0]) line += std::string(" ") + r.syntax;
    if (ranged) line += "|MINimum|MAXimum|DEFault";
    if (r.allows == Allows::Both) line += "   and  " + pattern + "?" + (r.querySyntax[0] ? " " : "") + r.querySyntax;
    if (r.allows == Allows::Query) line += r.syntax[0] ? std::string("? ") + r.syntax : "?";
    if (ranged && r.allows == Allows::Both) line += " [MINimum|MAXimum|DEFault]";
    out += line + "\n";
  }
  return out;
}

}  // namespace sim
