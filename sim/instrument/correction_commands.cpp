// SENSe:CORRection: a channel's error correction, the calibration procedure (a method, the
// standards it measures, and solving for the error terms), and the terms themselves.
#include <array>
#include <cmath>

#include "instrument/command_table.h"
#include "instrument/parameters.h"

namespace sim {
namespace {

constexpr const char* kAsideWhy = "the calibration is for another stimulus";

void correctionState(Call& c) {
  if (c.unit.query) return c.reply(flag(correctionApplies(c.settings())));
  const Result<bool> on = booleanParam(c);
  if (!on) return c.error(on.failure());
  if (*on && calibrationSetAside(c.settings())) return c.error(kSettingsConflict, kAsideWhy);
  c.settings().correction = *on;
}

// A port number parameter: 1 or 2.
Result<int> portParam(const Call& c, size_t i) {
  const Result<double> v = numberParam(c, i, Unit::None);
  if (!v) return v.failure();
  if (*v != 1 && *v != 2) return Failure{kDataOutOfRange, "port " + c.params()[i]};
  return static_cast<int>(*v);
}

// The ports after the first `before` parameters: one, or two when `two` (the second is 0 when
// there is one).
Result<std::array<int, 2>> portParams(const Call& c, size_t before, bool two) {
  const size_t want = before + (two ? 2 : 1);
  if (c.params().size() != want)
    return Failure{c.params().size() < want ? kMissingParameter : kParameterNotAllowed, c.unit.text};
  std::array<int, 2> ports{0, 0};
  for (size_t k = 0; k < (two ? 2u : 1u); ++k) {
    const Result<int> port = portParam(c, before + k);
    if (!port) return port.failure();
    ports[k] = *port;
  }
  return ports;
}

// '<name>',REFL|FOPort|TOSM,<port>[,<port>]
void methodDefine(Call& c) {
  CalibrationCollection& col = c.channel->collection;
  if (c.unit.query) {
    if (!col.method()) return c.error(kSettingsConflict, "no calibration method defined");
    const CalibrationMethod& m = *col.method();
    std::string reply = quoted(m.name) + "," + calMethodName(m.method) + "," + std::to_string(m.ports[0]);
    if (m.method == CalMethod::TwoPort) reply += "," + std::to_string(m.ports[1]);
    return c.reply(reply);
  }
  if (c.params().size() < 3) return c.error(kMissingParameter, c.unit.text);
  const Result<std::string> name = stringParam(c, 0);
  if (!name) return c.error(name.failure());
  const Result<int> type = choiceParam(c, {"REFL", "FOPort", "TOSM"}, 1);
  if (!type) return c.error(type.failure());
  CalibrationMethod m;
  m.name = *name;
  m.method = static_cast<CalMethod>(*type);
  const bool two = m.method == CalMethod::TwoPort;
  const Result<std::array<int, 2>> ports = portParams(c, 2, two);
  if (!ports) return c.error(ports.failure());
  m.ports[0] = (*ports)[0];
  if (two) m.ports[1] = (*ports)[1];
  if (two && m.ports[0] == m.ports[1]) return c.error(kDataOutOfRange, "a two-port method takes two ports");
  col.define(std::move(m));
}

// OPEN|SHORt|MATCh|THRough,<port>[,<port>]: the standard is connected and measured.
void acquireSelected(Call& c) {
  if (c.params().empty()) return c.error(kMissingParameter, c.unit.text);
  const Result<int> which = choiceParam(c, {"OPEN", "SHORt", "MATCh", "THRough"});
  if (!which) return c.error(which.failure());
  const auto standard = static_cast<Standard>(*which);
  const Result<std::array<int, 2>> ports = portParams(c, 1, standard == Standard::Through);
  if (!ports) return c.error(ports.failure());
  CalibrationCollection& col = c.channel->collection;
  if (const Result<> usable = col.usable(standard, (*ports)[0], (*ports)[1]); !usable) return c.error(usable.failure());
  // Terms solved from the receivers' own noise would be saved as if they were the analyser's.
  if (!c.global().rfOn) return c.error(kSettingsConflict, "the RF output is off: a standard cannot be measured");
  // One at a time on a channel: a second waits for the first, as a data query waits for a sweep.
  if (!sweepComplete(c, *c.channel)) return;
  // Its readings are admitted whole before they are measured, in place of what it replaces.
  const Stimulus stimulus = stimulusOf(c.settings());
  Result<MemoryCharge> held = c.analyser.memory().charge(
      MemoryUse::Acquisitions, acquisitionBytes(stimulus.points),
      std::string(standardName(standard)) + " of channel " + std::to_string(c.settings().number),
      col.freedByAdding(standard, (*ports)[0], stimulus));
  if (!held) return c.error(held.failure());
  // After every other channel's sweep under way, as an INITiate would be.
  Acquisition a = c.meas().acquire(c.settings(), standard, c.global().rfOn, c.analyser.nextStart(c.now));
  a.memory = std::move(*held);
  col.add(standard, (*ports)[0], std::move(a));
}

// The memory of a calibration of the channel's points, admitted before it is made; what it replaces
// is freed only where no saved state shares it, which is not counted on.
Result<MemoryCharge> calibrationMemory(Call& c) {
  const std::size_t points = static_cast<std::size_t>(c.settings().points);
  return c.analyser.memory().charge(MemoryUse::Calibrations, calibrationBytes(points),
                                    "calibration of channel " + std::to_string(c.settings().number));
}

void saveSelected(Call& c) {
  if (!sweepComplete(c, *c.channel)) return;  // the standards still being measured complete first
  CalibrationCollection& col = c.channel->collection;
  if (const Result<> complete = col.complete(stimulusOf(c.settings()), c.now); !complete)
    return c.error(complete.failure());
  Calibration solved = col.solve();
  if (const std::optional<std::string> why = firstUnusableTerm(solved))
    return c.error(kDataOutOfRange, "the standards give " + *why);
  Result<MemoryCharge> held = calibrationMemory(c);
  if (!held) return c.error(held.failure());
  c.settings().calibration = CalibrationRef(std::move(solved), std::move(*held));
  c.settings().correction = true;
}

void collectDelete(Call& c) { c.channel->collection.discard(); }

// A term of the active calibration: its kind, and its (driving) port.
struct TermAddress {
  TermKind kind;
  int port;
};

// '<term>',<a>,<b>: a term of the active calibration; <b> is 0 for one-port terms, the
// receiving port for two-port ones.
Result<TermAddress> termParams(Call& c) {
  const Result<std::string> name = stringParam(c, 0);
  if (!name) return name.failure();
  const Result<TermKind> k = parseTermKind(*name);
  if (!k) return k.failure();
  const Result<int> a = portParam(c, 1);
  if (!a) return a.failure();
  const Result<double> b = numberParam(c, 2, Unit::None);
  if (!b) return b.failure();
  const double wantB = isOnePortTerm(*k) ? 0 : 3 - *a;
  if (*b != wantB) return Failure{kDataOutOfRange, *name + " takes " + number(wantB) + " as its second port"};
  if (calibrationSetAside(c.settings())) return Failure{kSettingsConflict, kAsideWhy};
  const Calibration* cal = c.settings().calibration.get();
  if (cal && !hasTerm(cal->method, cal->port, *k, *a))
    return Failure{kSettingsConflict, "the calibration has no " + *name + " for port " + std::to_string(*a)};
  return TermAddress{*k, *a};
}

// The values of a term write: a block (REAL,64, or REAL,32 with FORMat REAL,32) or re,im as
// ASCII numbers, one pair per point.
Result<std::vector<double>> termValues(Call& c) {
  const std::vector<std::string>& p = c.params();
  std::vector<double> values;
  if (p.size() == 4 && !p[3].empty() && p[3][0] == '#') {
    const Result<std::string_view> bytes = blockParam(c, 3);
    if (!bytes) return bytes.failure();
    Result<std::vector<double>> decoded = decodeValues(*bytes, c.global().format, c.global().swapped);
    if (!decoded) return decoded;
    values = std::move(*decoded);
  } else {
    for (size_t i = 3; i < p.size(); ++i) {
      const Result<double> v = numberParam(c, i, Unit::None);
      if (!v) return v.failure();
      values.push_back(*v);
    }
  }
  for (double v : values)
    if (!std::isfinite(v)) return Failure{kDataOutOfRange, "a value that is not finite"};
  return values;
}

void calibrationData(Call& c) {
  if (!c.unit.query && c.params().size() < 4) return c.error(kMissingParameter, c.unit.text);
  const Result<TermAddress> term = termParams(c);
  if (!term) return c.error(term.failure());
  const auto [kind, a] = *term;
  if (c.unit.query) {
    const std::vector<ErrorTerms> terms = activeTerms(c.settings(), c.analyser.errors());
    DataReply d{{}, 2, c.global().format, c.global().swapped};
    if (!c.roomForReply(estimatedUnitBytes(terms.size() * 2, d.format))) return;
    d.values.reserve(terms.size() * 2);
    for (const ErrorTerms& e : terms) {
      const Complex v = termOf(e, kind, a);
      d.values.push_back(v.real());
      d.values.push_back(v.imag());
    }
    return c.replyData(encodeUnit(d));
  }
  const Result<std::vector<double>> read = termValues(c);
  if (!read) return c.error(read.failure());
  const std::vector<double>& values = *read;
  const size_t points = static_cast<size_t>(c.settings().points);
  if (values.size() != 2 * points)
    return c.error(kDataOutOfRange,
                   std::to_string(values.size()) + " values for " + std::to_string(points) + " points (re,im each)");
  for (size_t i = 0; i < points; ++i)
    if (const std::optional<std::string> why = termProblem(kind, Complex(values[2 * i], values[2 * i + 1])))
      return c.error(kDataOutOfRange, *why);
  Result<MemoryCharge> held = calibrationMemory(c);
  if (!held) return c.error(held.failure());
  // Writing into the factory calibration makes it the channel's own, for this stimulus.
  Calibration cal;
  if (const Calibration* old = c.settings().calibration.get()) {
    cal = *old;
  } else {
    cal.method = CalMethod::TwoPort;
    cal.stimulus = stimulusOf(c.settings());
    cal.terms = activeTerms(c.settings(), c.analyser.errors());
  }
  for (size_t i = 0; i < points; ++i) termOf(cal.terms[i], kind, a) = Complex(values[2 * i], values[2 * i + 1]);
  c.settings().calibration = CalibrationRef(std::move(cal), std::move(*held));
}

constexpr CommandRow kRows[] = {
    {.pattern = "[SENSe#]:CORRection[:STATe]",
     .allows = Allows::Both,
     .params = 1,
     .handler = correctionState,
     .syntax = "ON|OFF|1|0"},
    {.pattern = "[SENSe#]:CORRection:COLLect:METHod:DEFine",
     .allows = Allows::Both,
     .params = -1,
     .handler = methodDefine,
     .syntax = "'<name>',REFL|FOPort|TOSM,<port>[,<port>]"},
    {.pattern = "[SENSe#]:CORRection:COLLect[:ACQuire]:SELected",
     .allows = Allows::Command,
     .params = -1,
     .handler = acquireSelected,
     .syntax = "OPEN|SHORt|MATCh|THRough,<port>[,<port>]"},
    {.pattern = "[SENSe#]:CORRection:COLLect:SAVE:SELected", .allows = Allows::Command, .handler = saveSelected},
    {.pattern = "[SENSe#]:CORRection:COLLect:DELete", .allows = Allows::Command, .handler = collectDelete},
    {.pattern = "[SENSe#]:CORRection:CDATa",
     .allows = Allows::Both,
     .params = -1,
     .handler = calibrationData,
     .syntax = "'<term>',<port>,<port>,<re,im,...>|<block>",
     .queryParams = 3,
     .querySyntax = "'<term>',<port>,<port>"},
};

}  // namespace

std::span<const CommandRow> correctionCommands() { return kRows; }

}  // namespace sim
