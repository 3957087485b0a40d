/*
 * Carries out one parsed SCPI message unit at a time. dispatch looks its header up in a static
 * table, checks the form and the parameter count, and calls the row's handler, which works on the
 * settings, measurement, status and conversation that Call refers to. A handler ends by replying,
 * by raising an error, or by setting retryAt to put the unit off until a later time; dispatch
 * reads the last two outcomes before it aborts a sweep whose settings have changed. The same table
 * yields the printed command list, so syntax texts and ranges there are what users read.
 */
#include "command_table.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "ascii.h"
#include "header_match.h"
#include "scpi_numeric.h"

namespace sim {
namespace {

// ---- ranges of the numeric settings ------------------------------------------------------------

constexpr NumericRange kStartRange{kFrequencyRange.min, kFrequencyRange.max, kDefaultStartHz};
constexpr NumericRange kStopRange{kFrequencyRange.min, kFrequencyRange.max, kDefaultStopHz};
constexpr NumericRange kCenterRange{kFrequencyRange.min, kFrequencyRange.max, (kDefaultStartHz + kDefaultStopHz) / 2};
// A span of 0 is allowed: start and stop then coincide.
constexpr NumericRange kSpanRange{0, kFrequencyRange.max - kFrequencyRange.min, kDefaultStopHz - kDefaultStartHz};
constexpr NumericRange kRegisterRange{0, 255, 0};

// ---- parameter helpers -------------------------------------------------------------------------

// Character data matched in long or short form (LINear matches LIN and LINEAR).
bool isWord(std::string_view given, std::string_view longForm) {
  // Only the two exact forms match: for LINear, LIN and LINEAR do and LINE does not. The short
  // form is built from the capitals and digits of longForm, so the spelling at the call decides
  // what is accepted.
  std::string g = ascii::upperCase(given);
  std::string shortForm;
  for (char c : longForm)
    if (std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c))) shortForm += c;
  return g == ascii::upperCase(longForm) || g == shortForm;
}

// MINimum, MAXimum or DEFault: the value it names in r.
bool rangeWord(std::string_view given, const NumericRange& r, double& v) {
  // v is left alone when the word is none of the three, and no error is raised: the caller decides
  // whether to try a number or to refuse.
  if (isWord(given, "MINimum")) v = r.min;
  else if (isWord(given, "MAXimum")) v = r.max;
  else if (isWord(given, "DEFault")) v = r.def;
  else return false;
  return true;
}

bool numberParam(Call& c, size_t i, Unit unit, double& v) {
  // Separates a number with a wrong unit from text that is no number, as the two have their own
  // SCPI errors. After false the error is already queued, so callers just return.
  switch (parseNumeric(c.params()[i], unit, v)) {
    case NumericResult::Ok: return true;
    case NumericResult::BadSuffix: c.error(kInvalidSuffix, c.params()[i]); return false;
    case NumericResult::NotANumber: c.error(kDataTypeError, c.params()[i]); return false;
  }
  return false;
}

// A numeric setting's value: a number in range, or MINimum/MAXimum/DEFault.
bool settingValue(Call& c, Unit unit, const NumericRange& r, double& v) {
  // The words come first, because numberParam would raise an error for them. This function reads
  // parameter 0 only.
  if (rangeWord(c.params()[0], r, v)) return true;
  if (!numberParam(c, 0, unit, v)) return false;
  // Both limits are themselves valid values. Out-of-range input is refused rather than clamped,
  // and the handlers store v only after true, so the old setting stays.
  if (v < r.min || v > r.max) {
    c.error(kDataOutOfRange, c.unit.text);
    return false;
  }
  return true;
}

bool stringParam(Call& c, size_t i, std::string& out) {
  const std::string& p = c.params()[i];
  // The closing quote must be the same character as the opening one; a lone quote character fails
  // on its length.
  if (p.size() < 2 || (p.front() != '"' && p.front() != '\'') || p.back() != p.front()) {
    c.error(kDataTypeError, p);
    return false;
  }
  // A doubled quote inside the string stands for one.
  out.clear();
  // Runs over the text between the outer quotes. With 'a''b' the second quote is copied and the
  // third skipped, giving a'b; a double quote inside single quotes is an ordinary character.
  for (size_t k = 1; k + 1 < p.size(); ++k) {
    out += p[k];
    if (p[k] == p.front()) ++k;
  }
  // The limit applies to the text after doubled quotes have been joined, not to the parameter as
  // sent.
  if (out.empty() || out.size() > 64) {
    c.error(kInvalidStringData, p);
    return false;
  }
  return true;
}

bool booleanParam(Call& c, bool& v) {
  const std::string& p = c.params()[0];
  // The digits are compared as text, so 2 or 1.0 is refused rather than read as true.
  if (p == "1" || isWord(p, "ON")) v = true;
  else if (p == "0" || isWord(p, "OFF")) v = false;
  else {
    c.error(kIllegalParameterValue, p);
    return false;
  }
  return true;
}

std::string number(double v) {
  char text[40];
  // Fifteen significant digits without trailing zeros: 1e9 is written 1000000000 and 0.1 stays
  // 0.1, where 17 digits would show the binary rounding.
  std::snprintf(text, sizeof text, "%.15g", v);
  return text;
}

// SCPI string data: quotes inside are doubled.
std::string quoted(const std::string& s) {
  // The outer quotes are always there, so an empty string still gives a visible reply of two quote
  // characters.
  std::string out = "\"";
  for (char ch : s) {
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + "\"";
}

// ---- frequency: start, stop, center and span move together -------------------------------------

void frequencyStart(Call& c) {
  Settings& s = c.settings;
  if (c.unit.query) return c.reply(number(s.startHz));
  double v;
  if (!settingValue(c, Unit::Hertz, kStartRange, v)) return;
  s.startHz = v;
  if (s.stopHz < v) s.stopHz = v;  // a start beyond the stop takes the stop along
}

void frequencyStop(Call& c) {
  Settings& s = c.settings;
  if (c.unit.query) return c.reply(number(s.stopHz));
  double v;
  if (!settingValue(c, Unit::Hertz, kStopRange, v)) return;
  s.stopHz = v;
  // Mirror of frequencyStart: with a start of 5 GHz, a stop of 3 GHz puts both at 3 GHz. This
  // keeps start <= stop, which the center and span handlers rely on.
  if (s.startHz > v) s.startHz = v;
}

// Sets the sweep to center +- span/2, keeping it within the frequency range: the span shrinks
// to fit when the center is set, the center moves when the span is set.
void setCenterSpan(Settings& s, double center, double span) {
  // Does no limiting itself: the callers must pass a center and span that already fit, as they
  // limit different ones of the two.
  s.startHz = center - span / 2;
  s.stopHz = center + span / 2;
}

void frequencyCenter(Call& c) {
  Settings& s = c.settings;
  if (c.unit.query) return c.reply(number((s.startHz + s.stopHz) / 2));
  double center;
  if (!settingValue(c, Unit::Hertz, kCenterRange, center)) return;
  // The half span can be no wider than the distance to the nearer limit. Moving a 2 GHz wide sweep
  // to a center 0.5 GHz above the lower limit leaves half = 0.5 GHz, so the span becomes 1 GHz.
  double half = std::min({(s.stopHz - s.startHz) / 2, center - kFrequencyRange.min, kFrequencyRange.max - center});
  setCenterSpan(s, center, 2 * half);
}

void frequencySpan(Call& c) {
  Settings& s = c.settings;
  if (c.unit.query) return c.reply(number(s.stopHz - s.startHz));
  double span;
  if (!settingValue(c, Unit::Hertz, kSpanRange, span)) return;
  double center = (s.startHz + s.stopHz) / 2;
  // The range check on the span keeps the lower bound of this clamp from passing the upper one; at
  // the widest span both meet in the middle of the range, whatever the old center was.
  center = std::clamp(center, kFrequencyRange.min + span / 2, kFrequencyRange.max - span / 2);
  setCenterSpan(s, center, span);
}

// ---- sweep ---------------------------------------------------------------------------------------

void sweepPoints(Call& c) {
  if (c.unit.query) return c.reply(std::to_string(c.settings.points));
  double v;
  if (!settingValue(c, Unit::None, kPointsRange, v)) return;
  // The range is checked before rounding, so 201.4 becomes 201 but a value slightly above the
  // maximum is refused, not rounded down into range.
  c.settings.points = static_cast<int>(std::lround(v));
}

void sweepType(Call& c) {
  if (c.unit.query) return c.reply(c.settings.logSweep ? "LOG" : "LIN");
  if (isWord(c.params()[0], "LINear")) c.settings.logSweep = false;
  else if (isWord(c.params()[0], "LOGarithmic")) c.settings.logSweep = true;
  else c.error(kIllegalParameterValue, c.params()[0]);
}

void sweepTime(Call& c) { c.reply(number(c.meas.sweepDuration(c.settings))); }

void bandwidth(Call& c) {
  // The IF filters come in 1-2-5 steps; a value between two is rounded up, as analysers do.
  static constexpr double kSteps[] = {10, 20, 50, 100, 200, 500, 1e3, 2e3, 5e3, 1e4, 2e4, 5e4, 1e5, 2e5, 5e5, 1e6};
  if (c.unit.query) return c.reply(number(c.settings.ifBandwidthHz));
  double v;
  if (!settingValue(c, Unit::Hertz, kBandwidthRange, v)) return;
  for (double step : kSteps) {
    // The steps must ascend, since the first one large enough is taken: 3 kHz selects 5 kHz. The
    // small tolerance keeps a value that is a rounding error above a step from moving up to the
    // next.
    if (v <= step * (1 + 1e-9)) {
      c.settings.ifBandwidthHz = step;
      return;
    }
  }
}

void power(Call& c) {
  if (c.unit.query) return c.reply(number(c.settings.powerDbm));
  double v;
  if (!settingValue(c, Unit::DecibelMilliwatt, kPowerRange, v)) return;
  c.settings.powerDbm = v;
}

void initContinuous(Call& c) {
  if (c.unit.query) return c.reply(c.settings.continuous ? "1" : "0");
  bool on;
  if (booleanParam(c, on)) c.settings.continuous = on;
}

void initImmediate(Call& c) {
  // Both refusals use the same error code and differ in the detail only. A running sweep is left
  // to finish, not restarted.
  if (c.settings.continuous) return c.error(kInitIgnored, "continuous sweep is on");
  if (c.meas.running(c.now)) return c.error(kInitIgnored, "a sweep is running");
  c.meas.startSweep(c.settings, c.now);
}

void abortSweep(Call& c) { c.meas.abort(c.now); }

// ---- traces --------------------------------------------------------------------------------------

void parameterDeleteAll(Call& c) {
  c.settings.traces.clear();
  // The selection goes too, or it would name a trace that no longer exists.
  c.settings.selected.clear();
}

void parameterDefine(Call& c) {
  std::string name;
  if (!stringParam(c, 0, name)) return;
  std::string param = c.params()[1];
  // Quotes are accepted around the parameter for DEFine as well, since both headers share this
  // handler.
  if (param.size() >= 2 && (param.front() == '\'' || param.front() == '"') && param.back() == param.front())
    param = param.substr(1, param.size() - 2);  // the SDEFine form quotes the parameter too
  param = ascii::upperCase(param);
  if (param != "S11" && param != "S21" && param != "S12" && param != "S22")
    return c.error(kIllegalParameterValue, c.params()[1]);
  // Names are compared exactly, case included, and an existing trace is not replaced. Defining a
  // trace does not select it.
  for (const Trace& t : c.settings.traces)
    if (t.name == name) return c.error(kSettingsConflict, "trace " + name + " exists");
  c.settings.traces.push_back({name, param});
}

void parameterSelect(Call& c) {
  std::string name;
  if (!stringParam(c, 0, name)) return;
  // The old selection stays when the name is unknown.
  for (const Trace& t : c.settings.traces)
    if (t.name == name) {
      c.settings.selected = name;
      return;
    }
  c.error(kIllegalParameterValue, "no trace " + name);
}

void parameterCatalog(Call& c) {
  std::string list;
  // Names and parameters alternate in one comma-separated string: traces A (S11) and B (S21) give
  // "A,S11,B,S21", and no traces give "".
  for (const Trace& t : c.settings.traces) list += (list.empty() ? "" : ",") + t.name + "," + t.parameter;
  c.reply(quoted(list));
}

// How long a large reply waits for the other connections' unsent replies to drain.
constexpr double kOutputRetryS = 0.02;

void calculateData(Call& c) {
  bool formatted;
  if (isWord(c.params()[0], "SDATa")) formatted = false;
  else if (isWord(c.params()[0], "FDATa")) formatted = true;
  else return c.error(kIllegalParameterValue, c.params()[0]);
  // Checked before any waiting, so that a query that cannot succeed fails at once and not after
  // the sweep.
  if (c.settings.selectedParameter().empty()) return c.error(kSettingsConflict, "no trace selected");
  if (c.meas.running(c.now)) {
    c.retryAt = c.meas.completesAt();  // the data of a sweep in progress is not complete yet
    return;
  }
  // SDATA needs a real and an imaginary part per point: 201 points make 402 values, against 201
  // for FDATA.
  const size_t values = static_cast<size_t>(c.settings.points) * (formatted ? 1 : 2);
  // The claim comes before the trace is read and formatted, so a reply that has no room yet costs
  // no work; the unit is tried again a little later.
  if (!c.conv.claimReply(estimatedUnitBytes(values, c.settings.format))) {
    c.retryAt = c.now + kOutputRetryS;
    return;
  }
  DataReply d = readTrace(c.settings, c.meas, formatted, c.now);
  // When dataUnit yields no text, the query ends here without a reply.
  if (std::optional<std::string> unit = dataUnit(c.fault, d)) c.replyData(std::move(*unit));
}

void formatData(Call& c) {
  if (c.unit.query) {
    // Indexed by the numeric value of DataFormat: the names must follow the order of its
    // enumerators.
    const char* names[] = {"ASC,0", "REAL,32", "REAL,64"};
    return c.reply(names[static_cast<int>(c.settings.format)]);
  }
  const auto& p = c.params();
  // The row's count of -1 sets no upper limit, so it is enforced here. REAL without a width is
  // told apart below as a missing parameter, while ASCii may go without its 0.
  if (p.size() > 2) return c.error(kParameterNotAllowed, c.unit.text);
  if (isWord(p[0], "ASCii") && (p.size() == 1 || p[1] == "0")) c.settings.format = DataFormat::Ascii;
  else if (isWord(p[0], "REAL") && p.size() == 2 && p[1] == "64") c.settings.format = DataFormat::Real64;
  else if (isWord(p[0], "REAL") && p.size() == 2 && p[1] == "32") c.settings.format = DataFormat::Real32;
  else if (isWord(p[0], "REAL") && p.size() == 1) c.error(kMissingParameter, c.unit.text);
  else c.error(kIllegalParameterValue, c.unit.text);
}

void formatBorder(Call& c) {
  if (c.unit.query) return c.reply(c.settings.swapped ? "SWAP" : "NORM");
  if (isWord(c.params()[0], "NORMal")) c.settings.swapped = false;
  else if (isWord(c.params()[0], "SWAPped")) c.settings.swapped = true;
  else c.error(kIllegalParameterValue, c.params()[0]);
}

// ---- system --------------------------------------------------------------------------------------

void systemErrorNext(Call& c) { c.reply(formatErrorEntry(c.status.errors.pop())); }

void systemErrorAll(Call& c) {
  // The first entry is popped without looking at the count, so even an empty queue gets an answer.
  // Reading removes the entries, and they are joined in the order they are popped.
  std::string all = formatErrorEntry(c.status.errors.pop());
  while (c.status.errors.count() > 0) all += "," + formatErrorEntry(c.status.errors.pop());
  c.reply(all);
}

void systemErrorCount(Call& c) { c.reply(std::to_string(c.status.errors.count())); }

void systemVersion(Call& c) { c.reply("1999.0"); }

// The row aborts a running sweep, as every row that changes what is swept does.
void reset(Call& c) { c.settings.reset(); }

// ---- IEEE 488.2 common commands ------------------------------------------------------------------

void commonIdentify(Call& c) { c.reply("Simulated,VNASIM,000001,1.0"); }
void commonOptions(Call& c) { c.reply("0"); }
// In IEEE 488.2 a result of 0 means that the self-test passed.
void commonSelfTest(Call& c) { c.reply("0"); }

void commonClear(Call& c) { c.status.clear(); }

void commonEventEnable(Call& c) {
  if (c.unit.query) return c.reply(std::to_string(c.status.ese));
  double v;
  if (settingValue(c, Unit::None, kRegisterRange, v)) c.status.ese = static_cast<int>(std::lround(v));
}

void commonServiceEnable(Call& c) {
  if (c.unit.query) return c.reply(std::to_string(c.status.sre));
  double v;
  // The master summary bit is a summary of the others and cannot enable itself, so it is dropped
  // without an error: being bit 6 in IEEE 488.2, it makes *SRE 255 read back as 191.
  if (settingValue(c, Unit::None, kRegisterRange, v)) c.status.sre = static_cast<int>(std::lround(v)) & ~kStbMasterSummary;
}

// A *OPC sent during a sweep sets the OPC bit once the sweep is over.
void settleOperationComplete(Call& c) {
  // Nothing runs at the moment a sweep ends; the bit is brought up to date when a status query
  // looks. Any new reader of esr must therefore call this first.
  if (c.status.opcArmed && !c.meas.running(c.now)) {
    c.status.esr |= kEsrOperationComplete;
    c.status.opcArmed = false;
  }
}

void commonEventRegister(Call& c) {
  // Must come before the reply is built, or the bit would be missing from this answer and then
  // wiped by the clearing below.
  settleOperationComplete(c);
  c.reply(std::to_string(c.status.esr));
  c.status.esr = 0;  // reading clears it
}

void commonStatusByte(Call& c) {
  settleOperationComplete(c);
  // The argument tells whether output is still waiting to be sent.
  c.reply(std::to_string(c.status.statusByte(!c.conv.out().empty())));
}

void commonOperationComplete(Call& c) {
  if (c.unit.query) {
    // The query waits for the sweep plus any delay the fault settings add; the command form below
    // does not use that delay. With no sweep to wait for and no delay it answers at once.
    double ready = c.meas.completesAt() + completionDelay(c.fault);
    if (c.now < ready) {
      c.retryAt = ready;
      return;
    }
    return c.reply("1");
  }
  // The command form never holds up the conversation: it notes the request for
  // settleOperationComplete, or sets the bit now if nothing runs.
  if (c.meas.running(c.now)) c.status.opcArmed = true;
  else c.status.esr |= kEsrOperationComplete;
}

void commonWait(Call& c) {
  // Produces no reply; it only puts this unit off until the sweep's end, and does nothing when no
  // sweep runs.
  if (c.meas.running(c.now)) c.retryAt = c.meas.completesAt();
}

// Each row holds the header pattern, the name that fault rejections look for, the allowed forms,
// the parameter count (-1: one or more, the handler checks the rest), the handler, the syntax text
// and optionally a range and whether a change aborts the sweep. Rows are searched from the top and
// the first match wins. Spellings of one command, such as BANDwidth and BWIDth, share a name so
// that a rejection covers both. Giving a row a range also lets its query take MINimum, MAXimum or
// DEFault.
constexpr CommandRow kCommands[] = {
    // IEEE 488.2 common commands
    {"*CLS", "*CLS", Allows::Command, 0, commonClear, ""},
    {"*ESE", "*ESE", Allows::Both, 1, commonEventEnable, "<0..255>", &kRegisterRange},
    {"*ESR", "*ESR", Allows::Query, 0, commonEventRegister, ""},
    {"*IDN", "*IDN", Allows::Query, 0, commonIdentify, ""},
    {"*OPC", "*OPC", Allows::Both, 0, commonOperationComplete, ""},
    {"*OPT", "*OPT", Allows::Query, 0, commonOptions, ""},
    {"*RST", "*RST", Allows::Command, 0, reset, "", nullptr, true},
    {"*SRE", "*SRE", Allows::Both, 1, commonServiceEnable, "<0..255>", &kRegisterRange},
    {"*STB", "*STB", Allows::Query, 0, commonStatusByte, ""},
    {"*TST", "*TST", Allows::Query, 0, commonSelfTest, ""},
    {"*WAI", "*WAI", Allows::Command, 0, commonWait, ""},
    // frequency
    {"[SENSe#]:FREQuency:STARt", "SENSE:FREQUENCY:START", Allows::Both, 1, frequencyStart, "<Hz>", &kStartRange,
     true},
    {"[SENSe#]:FREQuency:STOP", "SENSE:FREQUENCY:STOP", Allows::Both, 1, frequencyStop, "<Hz>", &kStopRange, true},
    {"[SENSe#]:FREQuency:CENTer", "SENSE:FREQUENCY:CENTER", Allows::Both, 1, frequencyCenter, "<Hz>", &kCenterRange,
     true},
    {"[SENSe#]:FREQuency:SPAN", "SENSE:FREQUENCY:SPAN", Allows::Both, 1, frequencySpan, "<Hz>", &kSpanRange, true},
    // sweep
    {"[SENSe#]:SWEep:POINts", "SENSE:SWEEP:POINTS", Allows::Both, 1, sweepPoints, "<2..100001>", &kPointsRange, true},
    {"[SENSe#]:SWEep:TYPE", "SENSE:SWEEP:TYPE", Allows::Both, 1, sweepType, "LINear|LOGarithmic", nullptr, true},
    {"[SENSe#]:SWEep:TIME", "SENSE:SWEEP:TIME", Allows::Query, 0, sweepTime, ""},
    {"[SENSe#]:BANDwidth[:RESolution]", "SENSE:BANDWIDTH", Allows::Both, 1, bandwidth, "<Hz>", &kBandwidthRange,
     true},
    {"[SENSe#]:BWIDth[:RESolution]", "SENSE:BANDWIDTH", Allows::Both, 1, bandwidth, "<Hz>", &kBandwidthRange, true},
    {"SOURce#:POWer[:LEVel][:IMMediate][:AMPLitude]", "SOURCE:POWER", Allows::Both, 1, power, "<dBm>", &kPowerRange,
     true},
    {"INITiate#:CONTinuous", "INITIATE:CONTINUOUS", Allows::Both, 1, initContinuous, "ON|OFF|1|0"},
    {"INITiate#[:IMMediate]", "INITIATE:IMMEDIATE", Allows::Command, 0, initImmediate, ""},
    {"ABORt", "ABORT", Allows::Command, 0, abortSweep, ""},
    // traces and data
    {"CALCulate#:PARameter:DELete:ALL", "CALCULATE:PARAMETER:DELETE:ALL", Allows::Command, 0, parameterDeleteAll, "",
     nullptr, true},
    {"CALCulate#:PARameter:DEFine", "CALCULATE:PARAMETER:DEFINE", Allows::Command, 2, parameterDefine,
     "'<name>',S11|S21|S12|S22", nullptr, true},
    {"CALCulate#:PARameter:SDEFine", "CALCULATE:PARAMETER:SDEFINE", Allows::Command, 2, parameterDefine,
     "'<name>','S11'", nullptr, true},
    {"CALCulate#:PARameter:SELect", "CALCULATE:PARAMETER:SELECT", Allows::Command, 1, parameterSelect, "'<name>'"},
    {"CALCulate#:PARameter:CATalog", "CALCULATE:PARAMETER:CATALOG", Allows::Query, 0, parameterCatalog, ""},
    {"CALCulate#:DATA", "CALCULATE:DATA", Allows::Query, 1, calculateData, "SDATa|FDATa"},
    {"FORMat[:DATA]", "FORMAT:DATA", Allows::Both, -1, formatData, "ASCii[,0]|REAL,32|REAL,64"},
    {"FORMat:BORDer", "FORMAT:BORDER", Allows::Both, 1, formatBorder, "NORMal|SWAPped"},
    // system
    {"SYSTem:ERRor[:NEXT]", "SYSTEM:ERROR:NEXT", Allows::Query, 0, systemErrorNext, ""},
    {"SYSTem:ERRor:ALL", "SYSTEM:ERROR:ALL", Allows::Query, 0, systemErrorAll, ""},
    {"SYSTem:ERRor:COUNt", "SYSTEM:ERROR:COUNT", Allows::Query, 0, systemErrorCount, ""},
    {"SYSTem:PRESet", "SYSTEM:PRESET", Allows::Command, 0, reset, "", nullptr, true},
    {"SYSTem:VERSion", "SYSTEM:VERSION", Allows::Query, 0, systemVersion, ""},
};

struct CompiledRow {
  const CommandRow* row;
  std::vector<PatternNode> nodes;  // empty for a common command
};

const std::vector<CompiledRow>& compiledTable() {
  // Patterns are compiled once, on first use. The rows can be kept as pointers because kCommands
  // lives as long as the program.
  static const std::vector<CompiledRow> table = [] {
    std::vector<CompiledRow> t;
    for (const CommandRow& r : kCommands)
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
      // The asterisk is skipped and the rest compared exactly, so commonName has to arrive in
      // capitals and without it.
      if (r.row->pattern[0] == '*' && unit.commonName == r.row->pattern + 1) return r.row;
      continue;
    }
    if (r.nodes.empty()) continue;
    Match m = matchHeader(r.nodes, unit.path);
    // The search goes on after a bad suffix, as a later row may still match in full; the flag
    // counts only when no row is found.
    if (m == Match::BadSuffix) badSuffix = true;
    if (m == Match::Yes) return r.row;
  }
  return nullptr;
}

// The parameter count a unit must have; a setting's query takes none, or MINimum/MAXimum/DEFault.
bool checkParameterCount(Call& c, const CommandRow& row) {
  int expected = row.params;
  // The row's count is that of the command form, so *ESE takes one parameter and *ESE? none. For a
  // query-only row the count is that of the query: CALCulate:DATA? needs its one.
  if (c.unit.query && row.allows != Allows::Query) expected = 0;
  int given = static_cast<int>(c.params().size());
  // Only the count is settled here; dispatch then checks that the parameter is one of the three
  // words.
  if (c.unit.query && row.range && given == 1) return true;
  if (expected < 0 && given == 0) return c.error(kMissingParameter, c.unit.text), false;
  if (expected >= 0 && given < expected) return c.error(kMissingParameter, c.unit.text), false;
  if (expected >= 0 && given > expected) return c.error(kParameterNotAllowed, c.unit.text), false;
  // Handlers index their parameters without looking for empty ones, so these are refused here.
  for (const std::string& p : c.params())
    if (p.empty()) return c.error(kSyntaxError, c.unit.text), false;
  return true;
}

}  // namespace

void Call::reply(std::string text) {
  if (conv.response.empty()) {
    conv.response = std::move(text);  // a trace reply of megabytes is moved, not copied
    return;
  }
  // Replies of several queries in one message are joined by semicolons, as IEEE 488.2 has it.
  conv.response += ';';
  conv.response += text;
}

void Call::replyData(std::string unitText) {
  reply(std::move(unitText));
  // Marks the whole response, including any plain replies joined to it.
  conv.responseCarriesData = true;
}

void Call::error(int code, const std::string& detail) {
  status.raise(code, detail);
  // Besides queuing the error, this tells dispatch that the setting was refused, so a running
  // sweep is not aborted for it.
  failed = true;
}

void dispatch(Call& c) {
  bool badSuffix = false;
  const CommandRow* row = findRow(c.unit, badSuffix);
  if (row == nullptr) return c.error(badSuffix ? kHeaderSuffixOutOfRange : kUndefinedHeader, c.unit.text);
  // A known header in a form it does not have, such as *CLS? or a bare *IDN, is reported as
  // undefined.
  if (c.unit.query ? row->allows == Allows::Command : row->allows == Allows::Query)
    return c.error(kUndefinedHeader, c.unit.text);
  if (!c.unit.query) {
    // Fault rejections hit commands only and come before the parameter check, so a rejected
    // command gives the configured error even if its parameters are wrong as well.
    if (auto reject = rejection(c.fault, row->name)) return c.error(reject->first, reject->second);
  }
  if (!checkParameterCount(c, *row)) return;
  // Answered from the table without the handler, so a handler's query branch deals with the
  // current value only.
  if (c.unit.query && row->range && c.params().size() == 1) {
    double v;
    if (!rangeWord(c.params()[0], *row->range, v)) return c.error(kIllegalParameterValue, c.params()[0]);
    return c.reply(number(v));
  }
  row->handler(c);
  // Changing what the sweep measures ends a sweep in progress, as analysers do.
  if (row->abortsSweep && !c.unit.query && !c.failed && c.retryAt < 0) c.meas.abort(c.now);
}

std::string commandListing() {
  std::string out;
  for (const CommandRow& r : kCommands) {
    std::string line = r.pattern;
    // A row allowing both forms is listed once, command first and query after it; for a query-only
    // row the syntax text follows the question mark instead.
    if (r.allows != Allows::Query && r.syntax[0]) line += std::string(" ") + r.syntax;
    if (r.range) line += "|MINimum|MAXimum|DEFault";
    if (r.allows == Allows::Both) line += "   and  " + std::string(r.pattern) + "?";
    if (r.allows == Allows::Query) line += r.syntax[0] ? std::string("? ") + r.syntax : "?";
    if (r.range && r.allows == Allows::Both) line += " [MINimum|MAXimum|DEFault]";
    out += line + "\n";
  }
  return out;
}

}  // namespace sim
