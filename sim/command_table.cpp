#include "command_table.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "scpi_numeric.h"

namespace sim {
namespace {

// ---- parameter helpers -------------------------------------------------------------------------

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// Character data matched in long or short form (LINear matches LIN and LINEAR).
bool isWord(std::string_view given, std::string_view longForm) {
  std::string g = upper(given);
  std::string shortForm;
  for (char c : longForm)
    if (std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c))) shortForm += c;
  return g == upper(longForm) || g == shortForm;
}

bool numberParam(Call& c, size_t i, Unit unit, double& v) {
  switch (parseNumeric(c.params()[i], unit, v)) {
    case NumericResult::Ok: return true;
    case NumericResult::BadSuffix: c.error(kInvalidSuffix, c.params()[i]); return false;
    case NumericResult::NotANumber: c.error(kDataTypeError, c.params()[i]); return false;
  }
  return false;
}

bool stringParam(Call& c, size_t i, std::string& out) {
  const std::string& p = c.params()[i];
  if (p.size() < 2 || (p.front() != '"' && p.front() != '\'') || p.back() != p.front()) {
    c.error(kDataTypeError, p);
    return false;
  }
  out = p.substr(1, p.size() - 2);
  if (out.empty() || out.size() > 64) {
    c.error(kInvalidStringData, p);
    return false;
  }
  return true;
}

std::string number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", v);
  return text;
}

bool sweepRunning(const Call& c) { return c.now < c.st.sweepDoneAt; }

// ---- handlers ----------------------------------------------------------------------------------

void frequencyStart(Call& c) {
  if (c.unit.query) return c.reply(number(c.st.startHz));
  double v;
  if (!numberParam(c, 0, Unit::Hertz, v)) return;
  if (v < kMinFrequencyHz || v > kMaxFrequencyHz) return c.error(kDataOutOfRange, c.unit.text);
  if (v >= c.st.stopHz) return c.error(kSettingsConflict, "start must be below stop");
  c.st.startHz = v;
}

void frequencyStop(Call& c) {
  if (c.unit.query) return c.reply(number(c.st.stopHz));
  double v;
  if (!numberParam(c, 0, Unit::Hertz, v)) return;
  if (v < kMinFrequencyHz || v > kMaxFrequencyHz) return c.error(kDataOutOfRange, c.unit.text);
  if (v <= c.st.startHz) return c.error(kSettingsConflict, "stop must be above start");
  c.st.stopHz = v;
}

void sweepPoints(Call& c) {
  if (c.unit.query) return c.reply(std::to_string(c.st.points));
  double v;
  if (!numberParam(c, 0, Unit::None, v)) return;
  if (v < kMinPoints || v > kMaxPoints) return c.error(kDataOutOfRange, c.unit.text);
  c.st.points = static_cast<int>(std::lround(v));
}

void sweepType(Call& c) {
  if (c.unit.query) return c.reply(c.st.logSweep ? "LOG" : "LIN");
  if (isWord(c.params()[0], "LINear")) c.st.logSweep = false;
  else if (isWord(c.params()[0], "LOGarithmic")) c.st.logSweep = true;
  else c.error(kIllegalParameterValue, c.params()[0]);
}

void bandwidth(Call& c) {
  // The IF filters come in 1-2-5 steps; a value between two is rounded up, as analysers do.
  static constexpr double kSteps[] = {10, 20, 50, 100, 200, 500, 1e3, 2e3, 5e3, 1e4, 2e4, 5e4, 1e5, 2e5, 5e5, 1e6};
  if (c.unit.query) return c.reply(number(c.st.ifBandwidthHz));
  double v;
  if (!numberParam(c, 0, Unit::Hertz, v)) return;
  for (double step : kSteps) {
    if (v <= step * (1 + 1e-9) && v >= 1) {
      c.st.ifBandwidthHz = step;
      return;
    }
  }
  c.error(kDataOutOfRange, c.unit.text);
}

void power(Call& c) {
  if (c.unit.query) return c.reply(number(c.st.powerDbm));
  double v;
  if (!numberParam(c, 0, Unit::DecibelMilliwatt, v)) return;
  if (v < kMinPowerDbm || v > kMaxPowerDbm) return c.error(kDataOutOfRange, c.unit.text);
  c.st.powerDbm = v;
}

void initContinuous(Call& c) {
  if (c.unit.query) return c.reply(c.st.continuous ? "1" : "0");
  const std::string& p = c.params()[0];
  if (p == "1" || isWord(p, "ON")) c.st.continuous = true;
  else if (p == "0" || isWord(p, "OFF")) c.st.continuous = false;
  else c.error(kIllegalParameterValue, p);
}

void initImmediate(Call& c) {
  if (c.st.continuous) return c.error(kInitIgnored, "continuous sweep is on");
  if (sweepRunning(c)) return c.error(kInitIgnored, "a sweep is running");
  c.st.sweepDoneAt = c.now + c.inst.sweepDuration();
}

void parameterDeleteAll(Call& c) {
  c.st.traces.clear();
  c.st.selected.clear();
}

void parameterDefine(Call& c) {
  std::string name;
  if (!stringParam(c, 0, name)) return;
  std::string param = upper(c.params()[1]);
  if (param != "S11" && param != "S21" && param != "S12" && param != "S22")
    return c.error(kIllegalParameterValue, c.params()[1]);
  for (const Trace& t : c.st.traces)
    if (t.name == name) return c.error(kSettingsConflict, "trace " + name + " exists");
  c.st.traces.push_back({name, param});
}

void parameterSelect(Call& c) {
  std::string name;
  if (!stringParam(c, 0, name)) return;
  for (const Trace& t : c.st.traces)
    if (t.name == name) {
      c.st.selected = name;
      return;
    }
  c.error(kIllegalParameterValue, "no trace " + name);
}

void parameterCatalog(Call& c) {
  std::string list;
  for (const Trace& t : c.st.traces) list += (list.empty() ? "" : ",") + t.name + "," + t.parameter;
  c.reply("\"" + list + "\"");
}

void calculateData(Call& c) {
  bool formatted;
  if (isWord(c.params()[0], "SDATa")) formatted = false;
  else if (isWord(c.params()[0], "FDATa")) formatted = true;
  else return c.error(kIllegalParameterValue, c.params()[0]);
  if (c.st.selected.empty()) return c.error(kSettingsConflict, "no trace selected");
  if (sweepRunning(c)) {
    c.retryAt = c.st.sweepDoneAt;  // the data of a sweep in progress is not complete yet
    return;
  }
  deliverData(c.inst.config().fault, c.inst.traceData(formatted), c.conv, c.now);
}

void formatData(Call& c) {
  if (c.unit.query) {
    const char* names[] = {"ASC,0", "REAL,32", "REAL,64"};
    return c.reply(names[static_cast<int>(c.st.format)]);
  }
  const auto& p = c.params();
  if (p.size() > 2) return c.error(kParameterNotAllowed, c.unit.text);
  if (isWord(p[0], "ASCii") && (p.size() == 1 || p[1] == "0")) c.st.format = DataFormat::Ascii;
  else if (isWord(p[0], "REAL") && p.size() == 2 && p[1] == "64") c.st.format = DataFormat::Real64;
  else if (isWord(p[0], "REAL") && p.size() == 2 && p[1] == "32") c.st.format = DataFormat::Real32;
  else if (isWord(p[0], "REAL") && p.size() == 1) c.error(kMissingParameter, c.unit.text);
  else c.error(kIllegalParameterValue, c.unit.text);
}

void formatBorder(Call& c) {
  if (c.unit.query) return c.reply(c.st.swapped ? "SWAP" : "NORM");
  if (isWord(c.params()[0], "NORMal")) c.st.swapped = false;
  else if (isWord(c.params()[0], "SWAPped")) c.st.swapped = true;
  else c.error(kIllegalParameterValue, c.params()[0]);
}

void systemErrorNext(Call& c) { c.reply(formatErrorEntry(c.st.errors.pop())); }

void systemErrorCount(Call& c) { c.reply(std::to_string(c.st.errors.count())); }

constexpr CommandRow kCommands[] = {
    {"[SENSe#]:FREQuency:STARt", "SENSE:FREQUENCY:START", Allows::Both, 1, frequencyStart},
    {"[SENSe#]:FREQuency:STOP", "SENSE:FREQUENCY:STOP", Allows::Both, 1, frequencyStop},
    {"[SENSe#]:SWEep:POINts", "SENSE:SWEEP:POINTS", Allows::Both, 1, sweepPoints},
    {"[SENSe#]:SWEep:TYPE", "SENSE:SWEEP:TYPE", Allows::Both, 1, sweepType},
    {"[SENSe#]:BANDwidth[:RESolution]", "SENSE:BANDWIDTH", Allows::Both, 1, bandwidth},
    {"SOURce#:POWer[:LEVel][:IMMediate][:AMPLitude]", "SOURCE:POWER", Allows::Both, 1, power},
    {"INITiate#:CONTinuous", "INITIATE:CONTINUOUS", Allows::Both, 1, initContinuous},
    {"INITiate#[:IMMediate]", "INITIATE:IMMEDIATE", Allows::Command, 0, initImmediate},
    {"CALCulate#:PARameter:DELete:ALL", "CALCULATE:PARAMETER:DELETE:ALL", Allows::Command, 0, parameterDeleteAll},
    {"CALCulate#:PARameter:DEFine", "CALCULATE:PARAMETER:DEFINE", Allows::Command, 2, parameterDefine},
    {"CALCulate#:PARameter:SELect", "CALCULATE:PARAMETER:SELECT", Allows::Command, 1, parameterSelect},
    {"CALCulate#:PARameter:CATalog", "CALCULATE:PARAMETER:CATALOG", Allows::Query, 0, parameterCatalog},
    {"CALCulate#:DATA", "CALCULATE:DATA", Allows::Query, 1, calculateData},
    {"FORMat[:DATA]", "FORMAT:DATA", Allows::Both, -1, formatData},
    {"FORMat:BORDer", "FORMAT:BORDER", Allows::Both, 1, formatBorder},
    {"SYSTem:ERRor[:NEXT]", "SYSTEM:ERROR:NEXT", Allows::Query, 0, systemErrorNext},
    {"SYSTem:ERRor:COUNt", "SYSTEM:ERROR:COUNT", Allows::Query, 0, systemErrorCount},
};

// ---- header matching ---------------------------------------------------------------------------

struct PatternNode {
  std::string longForm, shortForm;  // upper case
  bool optional = false;
  bool suffix = false;
};

std::vector<PatternNode> compilePattern(std::string_view pattern) {
  std::vector<PatternNode> nodes;
  size_t i = 0;
  while (i < pattern.size()) {
    PatternNode n;
    if (pattern[i] == '[') {
      n.optional = true;
      ++i;
    }
    if (pattern[i] == ':') ++i;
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

enum class Match { No, Yes, BadSuffix };

Match matchFrom(const std::vector<PatternNode>& pat, size_t pi, const std::vector<HeaderNode>& path, size_t hi) {
  if (pi == pat.size()) return hi == path.size() ? Match::Yes : Match::No;
  const PatternNode& n = pat[pi];
  Match result = Match::No;
  if (hi < path.size()) {
    std::string m = upper(path[hi].mnemonic);
    if (m == n.longForm || m == n.shortForm) {
      result = matchFrom(pat, pi + 1, path, hi + 1);
      if (result == Match::Yes && path[hi].suffix >= 0 && (!n.suffix || path[hi].suffix != 1))
        result = Match::BadSuffix;
    }
  }
  if (result == Match::No && n.optional) result = matchFrom(pat, pi + 1, path, hi);
  return result;
}

struct CompiledRow {
  const CommandRow* row;
  std::vector<PatternNode> nodes;
};

const std::vector<CompiledRow>& compiledTable() {
  static const std::vector<CompiledRow> table = [] {
    std::vector<CompiledRow> t;
    for (const CommandRow& r : kCommands) t.push_back({&r, compilePattern(r.pattern)});
    return t;
  }();
  return table;
}

void dispatchCommon(Call& c) {
  const std::string& n = c.unit.commonName;
  InstrumentState& st = c.st;
  auto noParams = [&] {
    if (!c.params().empty()) c.error(kParameterNotAllowed, c.unit.text);
    return c.params().empty();
  };
  if (!noParams()) return;
  if (n == "IDN" && c.unit.query) return c.reply("Simulated,VNASIM,000001,1.0");
  if (n == "RST" && !c.unit.query) return st.reset();
  if (n == "CLS" && !c.unit.query) {
    st.errors.clear();
    st.esr = 0;
    st.opcArmed = false;
    return;
  }
  if (n == "OPC" && c.unit.query) {
    double ready = st.sweepDoneAt + completionDelay(c.inst.config().fault);
    if (c.now < ready) {
      c.retryAt = ready;
      return;
    }
    return c.reply("1");
  }
  if (n == "OPC" && !c.unit.query) {
    if (sweepRunning(c)) st.opcArmed = true;
    else st.esr |= 1;
    return;
  }
  if (n == "WAI" && !c.unit.query) {
    if (sweepRunning(c)) c.retryAt = st.sweepDoneAt;
    return;
  }
  if (n == "ESR" && c.unit.query) {
    if (st.opcArmed && !sweepRunning(c)) {
      st.esr |= 1;
      st.opcArmed = false;
    }
    c.reply(std::to_string(st.esr));
    st.esr = 0;
    return;
  }
  c.error(kUndefinedHeader, c.unit.text);
}

}  // namespace

void dispatch(Call& c) {
  if (c.unit.common) return dispatchCommon(c);
  bool badSuffix = false;
  for (const CompiledRow& r : compiledTable()) {
    Match m = matchFrom(r.nodes, 0, c.unit.path, 0);
    if (m == Match::BadSuffix) badSuffix = true;
    if (m != Match::Yes) continue;
    const CommandRow& row = *r.row;
    if (c.unit.query ? row.allows == Allows::Command : row.allows == Allows::Query)
      return c.error(kUndefinedHeader, c.unit.text);
    if (!c.unit.query) {
      if (auto reject = rejection(c.inst.config().fault, row.name)) return c.error(reject->first, reject->second);
    }
    int expected = row.params;
    if (c.unit.query && row.allows != Allows::Query) expected = 0;  // a setting's query takes none
    int given = static_cast<int>(c.params().size());
    if (expected < 0 && given == 0) return c.error(kMissingParameter, c.unit.text);
    if (expected >= 0 && given < expected) return c.error(kMissingParameter, c.unit.text);
    if (expected >= 0 && given > expected) return c.error(kParameterNotAllowed, c.unit.text);
    for (const std::string& p : c.params())
      if (p.empty()) return c.error(kSyntaxError, c.unit.text);
    return row.handler(c);
  }
  c.error(badSuffix ? kHeaderSuffixOutOfRange : kUndefinedHeader, c.unit.text);
}

}  // namespace sim
