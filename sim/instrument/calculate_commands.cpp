// CALCulate and FORMat: the traces and how their data leaves.
#include <optional>

#include "analyser/trace_formats.h"
#include "instrument/parameters.h"

namespace sim {
namespace {

const Trace* findTrace(const Settings& s, const std::string& name) {
  for (const Trace& t : s.traces)
    if (t.name == name) return &t;
  return nullptr;
}

void parameterDeleteAll(Call& c) {
  c.settings.traces.clear();
  c.settings.selected.clear();
}

void parameterDelete(Call& c) {
  std::string name;
  if (!stringParam(c, 0, name)) return;
  if (!findTrace(c.settings, name)) return c.error(kIllegalParameterValue, "no trace " + name);
  std::erase_if(c.settings.traces, [&](const Trace& t) { return t.name == name; });
  if (c.settings.selected == name) c.settings.selected.clear();
}

void parameterDefine(Call& c) {
  std::string name;
  if (!stringParam(c, 0, name)) return;
  std::string_view text = c.params()[1];
  if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"') && text.back() == text.front())
    text = text.substr(1, text.size() - 2);  // the SDEFine form quotes the parameter too
  SParameter param;
  if (!parseSParameter(text, param)) return c.error(kIllegalParameterValue, c.params()[1]);
  if (findTrace(c.settings, name)) return c.error(kSettingsConflict, "trace " + name + " exists");
  if (c.settings.traces.size() >= kMaxTraces)
    return c.error(kOutOfMemory, "at most " + std::to_string(kMaxTraces) + " traces");
  c.settings.traces.push_back({name, param, DisplayFormat::LogMagnitude});
}

void parameterSelect(Call& c) {
  if (c.unit.query) return c.reply(quoted(c.settings.selected));
  std::string name;
  if (!stringParam(c, 0, name)) return;
  if (!findTrace(c.settings, name)) return c.error(kIllegalParameterValue, "no trace " + name);
  c.settings.selected = name;
}

void parameterCatalog(Call& c) {
  std::string list;
  for (const Trace& t : c.settings.traces)
    list += (list.empty() ? "" : ",") + t.name + "," + sParameterName(t.parameter);
  c.reply(quoted(list));
}

// Whether a reply of this many values, about a sweep, may be made now: not while a sweep runs (its
// data is not complete yet), nor while the output budget has no room (see roomForReply).
bool readyToReply(Call& c, size_t values) {
  if (c.meas.running(c.now)) {
    c.retryAt = c.meas.completesAt();
    return false;
  }
  return roomForReply(c, estimatedUnitBytes(values, c.settings.format));
}

void calculateData(Call& c) {
  bool formatted;
  if (matchesMnemonic(c.params()[0], "SDATa")) formatted = false;
  else if (matchesMnemonic(c.params()[0], "FDATa")) formatted = true;
  else return c.error(kIllegalParameterValue, c.params()[0]);
  const Trace* trace = c.settings.selectedTrace();
  if (!trace) return c.error(kSettingsConflict, "no trace selected");
  const int perPoint = formatted ? valuesPerPoint(trace->format) : 2;
  if (!readyToReply(c, static_cast<size_t>(c.settings.points) * static_cast<size_t>(perPoint))) return;
  DataReply d = readTrace(c.settings, c.meas, formatted, c.now);
  if (std::optional<std::string> unit = dataUnit(c.fault, d)) c.replyData(std::move(*unit));
}

void displayFormat(Call& c) {
  Trace* trace = c.settings.selectedTrace();
  if (!trace) return c.error(kSettingsConflict, "no trace selected");
  if (c.unit.query) return c.reply(formatShortName(trace->format));
  if (!parseDisplayFormat(c.params()[0], trace->format)) c.error(kIllegalParameterValue, c.params()[0]);
}

// The stimulus values: one frequency per point, in the data format. A plain reply: the faults
// that shape trace data leave it alone.
void stimulusValues(Call& c) {
  if (!readyToReply(c, static_cast<size_t>(c.settings.points))) return;
  c.reply(encodeUnit({sweepFrequencies(c.settings), 1, c.settings.format, c.settings.swapped}));
}

void formatData(Call& c) {
  if (c.unit.query) {
    const char* names[] = {"ASC,0", "REAL,32", "REAL,64"};
    return c.reply(names[static_cast<int>(c.settings.format)]);
  }
  const auto& p = c.params();
  if (p.size() > 2) return c.error(kParameterNotAllowed, c.unit.text);
  if (matchesMnemonic(p[0], "ASCii") && (p.size() == 1 || p[1] == "0")) c.settings.format = DataFormat::Ascii;
  else if (matchesMnemonic(p[0], "REAL") && p.size() == 2 && p[1] == "64") c.settings.format = DataFormat::Real64;
  else if (matchesMnemonic(p[0], "REAL") && p.size() == 2 && p[1] == "32") c.settings.format = DataFormat::Real32;
  else if (matchesMnemonic(p[0], "REAL") && p.size() == 1) c.error(kMissingParameter, c.unit.text);
  else c.error(kIllegalParameterValue, c.unit.text);
}

void formatBorder(Call& c) {
  if (c.unit.query) return c.reply(c.settings.swapped ? "SWAP" : "NORM");
  int order;
  if (choiceParam(c, {"NORMal", "SWAPped"}, order)) c.settings.swapped = order == 1;
}

constexpr CommandRow kRows[] = {
    {"CALCulate#:PARameter:DELete:ALL", "CALCULATE:PARAMETER:DELETE:ALL", Allows::Command, 0, parameterDeleteAll, "",
     nullptr, true},
    {"CALCulate#:PARameter:DELete", "CALCULATE:PARAMETER:DELETE", Allows::Command, 1, parameterDelete, "'<name>'",
     nullptr, true},
    {"CALCulate#:PARameter:DEFine", "CALCULATE:PARAMETER:DEFINE", Allows::Command, 2, parameterDefine,
     "'<name>',S11|S21|S12|S22", nullptr, true},
    {"CALCulate#:PARameter:SDEFine", "CALCULATE:PARAMETER:SDEFINE", Allows::Command, 2, parameterDefine,
     "'<name>','S11'", nullptr, true},
    {"CALCulate#:PARameter:SELect", "CALCULATE:PARAMETER:SELECT", Allows::Both, 1, parameterSelect, "'<name>'"},
    {"CALCulate#:PARameter:CATalog", "CALCULATE:PARAMETER:CATALOG", Allows::Query, 0, parameterCatalog, ""},
    {"CALCulate#:FORMat", "CALCULATE:FORMAT", Allows::Both, 1, displayFormat,
     "MLOGarithmic|MLINear|PHASe|UPHase|REAL|IMAGinary|SWR|SMITh|POLar|GDELay"},
    {"CALCulate#:DATA", "CALCULATE:DATA", Allows::Query, 1, calculateData, "SDATa|FDATa"},
    {"CALCulate#:X[:VALues]", "CALCULATE:X:VALUES", Allows::Query, 0, stimulusValues, ""},
    {"[SENSe#]:FREQuency:DATA", "SENSE:FREQUENCY:DATA", Allows::Query, 0, stimulusValues, ""},
    {"FORMat[:DATA]", "FORMAT:DATA", Allows::Both, -1, formatData, "ASCii[,0]|REAL,32|REAL,64"},
    {"FORMat:BORDer", "FORMAT:BORDER", Allows::Both, 1, formatBorder, "NORMal|SWAPped"},
};

}  // namespace

std::span<const CommandRow> calculateCommands() { return kRows; }

}  // namespace sim
