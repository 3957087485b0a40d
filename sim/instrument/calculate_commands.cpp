// CALCulate and FORMat: the traces and how their data leaves.
#include <optional>

#include "ascii.h"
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
  std::string param = c.params()[1];
  if (param.size() >= 2 && (param.front() == '\'' || param.front() == '"') && param.back() == param.front())
    param = param.substr(1, param.size() - 2);  // the SDEFine form quotes the parameter too
  param = ascii::upperCase(param);
  if (param != "S11" && param != "S21" && param != "S12" && param != "S22")
    return c.error(kIllegalParameterValue, c.params()[1]);
  if (findTrace(c.settings, name)) return c.error(kSettingsConflict, "trace " + name + " exists");
  c.settings.traces.push_back({name, param});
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
  if (c.settings.selectedParameter().empty()) return c.error(kSettingsConflict, "no trace selected");
  if (c.meas.running(c.now)) {
    c.retryAt = c.meas.completesAt();  // the data of a sweep in progress is not complete yet
    return;
  }
  const size_t values = static_cast<size_t>(c.settings.points) * (formatted ? 1 : 2);
  if (!c.conv.claimReply(estimatedUnitBytes(values, c.settings.format))) {
    c.retryAt = c.now + kOutputRetryS;
    return;
  }
  DataReply d = readTrace(c.settings, c.meas, formatted, c.now);
  if (std::optional<std::string> unit = dataUnit(c.fault, d)) c.replyData(std::move(*unit));
}

void formatData(Call& c) {
  if (c.unit.query) {
    const char* names[] = {"ASC,0", "REAL,32", "REAL,64"};
    return c.reply(names[static_cast<int>(c.settings.format)]);
  }
  const auto& p = c.params();
  if (p.size() > 2) return c.error(kParameterNotAllowed, c.unit.text);
  if (isWord(p[0], "ASCii") && (p.size() == 1 || p[1] == "0")) c.settings.format = DataFormat::Ascii;
  else if (isWord(p[0], "REAL") && p.size() == 2 && p[1] == "64") c.settings.format = DataFormat::Real64;
  else if (isWord(p[0], "REAL") && p.size() == 2 && p[1] == "32") c.settings.format = DataFormat::Real32;
  else if (isWord(p[0], "REAL") && p.size() == 1) c.error(kMissingParameter, c.unit.text);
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
    {"CALCulate#:DATA", "CALCULATE:DATA", Allows::Query, 1, calculateData, "SDATa|FDATa"},
    {"FORMat[:DATA]", "FORMAT:DATA", Allows::Both, -1, formatData, "ASCii[,0]|REAL,32|REAL,64"},
    {"FORMat:BORDer", "FORMAT:BORDER", Allows::Both, 1, formatBorder, "NORMal|SWAPped"},
};

}  // namespace

std::span<const CommandRow> calculateCommands() { return kRows; }

}  // namespace sim
