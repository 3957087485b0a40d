// CALCulate and FORMat: each channel's traces, and how their data leaves.
#include <optional>

#include "channel/trace_formats.h"
#include "instrument/command_table.h"
#include "instrument/parameters.h"

namespace sim {
namespace {

// Clears every channel, whatever channel number the command carries; parameterDeleteChannel is the
// variant for the addressed one.
void parameterDeleteAll(Call& c) {
  for (const auto& ch : c.analyser.channels()) c.analyser.deleteTraces(*ch);
}

void parameterDeleteChannel(Call& c) { c.analyser.deleteTraces(*c.channel); }

// A trace is deleted by its name, whichever channel holds it (names are unique).
void parameterDelete(Call& c) {
  const Result<std::string> name = stringParam(c, 0);
  if (!name) return c.error(name.failure());
  if (!c.analyser.deleteTrace(*name)) c.error(kIllegalParameterValue, "no trace " + *name);
}

// Serves both DEFine and SDEFine. The trace is added only in the last statement, after all checks,
// so a rejected definition adds nothing.
void parameterDefine(Call& c) {
  const Result<std::string> name = stringParam(c, 0);
  if (!name) return c.error(name.failure());
  std::string_view text = c.params()[1];
  // The length test keeps a lone quote character from counting as both its own start and end.
  // 'S11' becomes S11; text with unequal quotes goes to parseSParameter as it stands.
  if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"') && text.back() == text.front())
    text = text.substr(1, text.size() - 2);  // the SDEFine form quotes the parameter too
  SParameter param;
  if (!parseSParameter(text, param)) return c.error(kIllegalParameterValue, c.params()[1]);
  // Looks through all channels, not just this one, because parameterDelete finds a trace by name
  // alone.
  if (c.analyser.channelOfTrace(*name)) return c.error(kSettingsConflict, "trace " + *name + " exists");
  if (c.analyser.traceCount() >= kMaxTraces)
    return c.error(kOutOfMemory, "at most " + std::to_string(kMaxTraces) + " traces");
  // Counts the trace about to be added: with three present, fitChannel is asked about four, before
  // the list grows.
  const std::size_t traces = c.settings().traces.size() + 1;
  if (Result<> fits = c.analyser.fitChannel(*c.channel, c.settings().points, traces); !fits)
    return c.error(fits.failure());
  c.settings().traces.push_back({*name, param, DisplayFormat::LogMagnitude, {}});
}

// The selection is kept by name and per channel, so selecting in one channel leaves the others as
// they are.
void parameterSelect(Call& c) {
  if (c.unit.query) return c.reply(quoted(c.settings().selected));
  const Result<std::string> name = stringParam(c, 0);
  if (!name) return c.error(name.failure());
  Channel* owner = c.analyser.channelOfTrace(*name);
  if (!owner) return c.error(kIllegalParameterValue, "no trace " + *name);
  // A name that exists in another channel gets its own error, which tells the client where the
  // trace is, rather than "no trace".
  if (owner != c.channel)
    return c.error(kSettingsConflict, "trace " + *name + " is in channel " + std::to_string(owner->settings.number));
  c.settings().selected = *name;
}

void parameterCatalog(Call& c) {
  std::string list;
  // Names and parameters alternate in one flat list, such as Trc1,S11,Trc2,S21. Without traces the
  // empty list is still sent in quotes.
  for (const Trace& t : c.settings().traces)
    list += (list.empty() ? "" : ",") + t.name + "," + sParameterName(t.parameter);
  c.reply(quoted(list));
}

// SDATa or FDATa: whether the data is formatted.
Result<bool> formattedData(const Call& c) {
  const Result<int> kind = choiceParam(c, {"SDATa", "FDATa"});
  if (!kind) return kind.failure();
  // choiceParam gives the position in the list above, so 1 is FDATa.
  return *kind == 1;
}

// The values a data read of these traces makes.
size_t valueCount(const ChannelSettings& s, const std::vector<const Trace*>& traces, bool formatted) {
  size_t n = 0;
  for (const Trace* t : traces)
    n += static_cast<size_t>(s.points) * static_cast<size_t>(formatted ? valuesPerPoint(t->format) : 2);
  return n;
}

// A reply of trace data from these channels, each with the traces given, one after another in one
// unit. It waits while one of their sweeps runs (its data is not complete yet) and while the
// output budget has no room (see roomForReply). Reading never starts another channel's sweep.
void replyTraces(Call& c, const std::vector<std::pair<Channel*, std::vector<const Trace*>>>& what, bool formatted) {
  size_t values = 0;
  for (const auto& [ch, traces] : what) {
    // All channels are checked before any trace is read, so a query that has to wait has gathered
    // no partial data.
    if (!sweepComplete(c, *ch)) return;
    values += valueCount(ch->settings, traces, formatted);
  }
  // Room is requested for the joined total, since all the traces leave as one unit.
  if (!c.roomForReply(estimatedUnitBytes(values, c.global().format))) return;
  DataReply d{{}, 2, c.global().format, c.global().swapped};
  d.values.reserve(values);
  for (const auto& [ch, traces] : what) {
    for (const Trace* t : traces) {
      DataReply one = readTrace(*ch, *t, c.global().rfOn, formatted, c.now);
      // Values are joined with nothing between traces; a client splits them by the catalogue order
      // and the number of points.
      d.values.insert(d.values.end(), one.values.begin(), one.values.end());
      // Only a lone trace passes on its own values per point. A joined reply keeps the 2 set
      // above, as formatted traces in it may differ from one another.
      if (what.size() == 1 && traces.size() == 1) d.valuesPerPoint = one.valuesPerPoint;
    }
  }
  // An empty optional means that no data reply is made at all; c.fault has its say here, after the
  // values are complete.
  if (std::optional<std::string> unit = dataUnit(c.fault, d)) c.replyData(std::move(*unit));
}

// The pointers refer into s.traces, so they hold only while that list is unchanged; callers use
// them within the same handler.
std::vector<const Trace*> allTraces(const ChannelSettings& s) {
  std::vector<const Trace*> traces;
  for (const Trace& t : s.traces) traces.push_back(&t);
  return traces;
}

void calculateData(Call& c) {
  const Result<bool> formatted = formattedData(c);
  if (!formatted) return c.error(formatted.failure());
  const Trace* trace = c.settings().selectedTrace();
  if (!trace) return c.error(kSettingsConflict, "no trace selected");
  replyTraces(c, {{c.channel, {trace}}}, *formatted);
}

// Every trace of the channel, in catalogue order.
void calculateDataChannel(Call& c) {
  const Result<bool> formatted = formattedData(c);
  if (!formatted) return c.error(formatted.failure());
  // Without this check a channel with no traces would pass through replyTraces with zero values
  // instead of giving an error.
  if (c.settings().traces.empty())
    return c.error(kSettingsConflict, "channel " + std::to_string(c.settings().number) + " has no trace");
  replyTraces(c, {{c.channel, allTraces(c.settings())}}, *formatted);
}

void calculateDataChannelCatalog(Call& c) {
  std::string list;
  // Walks the traces in the same order as allTraces, so the names here match the sequence of data
  // in calculateDataChannel.
  for (const Trace& t : c.settings().traces) list += (list.empty() ? "" : ",") + t.name;
  c.reply(quoted(list));
}

// Every trace of every channel, channel after channel.
void calculateDataAll(Call& c) {
  const Result<bool> formatted = formattedData(c);
  if (!formatted) return c.error(formatted.failure());
  std::vector<std::pair<Channel*, std::vector<const Trace*>>> what;
  for (const auto& ch : c.analyser.channels())
    if (!ch->settings.traces.empty()) what.emplace_back(ch.get(), allTraces(ch->settings));
  if (what.empty()) return c.error(kSettingsConflict, "no trace");
  replyTraces(c, what, *formatted);
}

void displayFormat(Call& c) {
  Trace* trace = c.settings().selectedTrace();
  if (!trace) return c.error(kSettingsConflict, "no trace selected");
  if (c.unit.query) return c.reply(formatShortName(trace->format));
  if (!parseDisplayFormat(c.params()[0], trace->format)) c.error(kIllegalParameterValue, c.params()[0]);
}

// The stimulus values: one frequency per point, in the data format. A plain reply: the faults
// that shape trace data leave it alone.
void stimulusValues(Call& c) {
  // The same two waits as in replyTraces, in the same order, but with one value per point: 201
  // points need room for 201 values.
  if (!sweepComplete(c, *c.channel)) return;
  if (!c.roomForReply(estimatedUnitBytes(static_cast<size_t>(c.settings().points), c.global().format))) return;
  c.reply(encodeUnit({sweepFrequencies(c.settings()), 1, c.global().format, c.global().swapped}));
}

void formatData(Call& c) {
  if (c.unit.query) {
    // Indexed by the numeric value of DataFormat, so the order here must follow the enumerators:
    // Ascii, Real32, Real64.
    const char* names[] = {"ASC,0", "REAL,32", "REAL,64"};
    return c.reply(names[static_cast<int>(c.global().format)]);
  }
  const auto& p = c.params();
  // The table row gives -1 for params, and the count is judged here because ASCii may stand alone
  // while REAL needs a width.
  if (p.size() > 2) return c.error(kParameterNotAllowed, c.unit.text);
  // ASC and ASC,0 both select text. REAL alone is reported as a missing parameter, while REAL,16
  // or ASC,5 falls through to the illegal value. In the failing cases the format stays as it was.
  if (matchesMnemonic(p[0], "ASCii") && (p.size() == 1 || p[1] == "0")) c.global().format = DataFormat::Ascii;
  else if (matchesMnemonic(p[0], "REAL") && p.size() == 2 && p[1] == "64") c.global().format = DataFormat::Real64;
  else if (matchesMnemonic(p[0], "REAL") && p.size() == 2 && p[1] == "32") c.global().format = DataFormat::Real32;
  else if (matchesMnemonic(p[0], "REAL") && p.size() == 1) c.error(kMissingParameter, c.unit.text);
  else c.error(kIllegalParameterValue, c.unit.text);
}

void formatBorder(Call& c) {
  if (c.unit.query) return c.reply(c.global().swapped ? "SWAP" : "NORM");
  const Result<int> order = choiceParam(c, {"NORMal", "SWAPped"});
  if (!order) return c.error(order.failure());
  // Position 1 is SWAPped, least significant byte first.
  c.global().swapped = *order == 1;
}

// Rows that add or delete traces set abortsSweep; those that select, format or read do not.
// parameterDefine and stimulusValues each serve two patterns, so a change to either affects both
// commands.
constexpr CommandRow kRows[] = {
    {.pattern = "CALCulate#:PARameter:DELete:ALL",
     .allows = Allows::Command,
     .handler = parameterDeleteAll,
     .abortsSweep = true},
    {.pattern = "CALCulate#:PARameter:DELete:CALL",
     .allows = Allows::Command,
     .handler = parameterDeleteChannel,
     .abortsSweep = true},
    {.pattern = "CALCulate#:PARameter:DELete",
     .allows = Allows::Command,
     .params = 1,
     .handler = parameterDelete,
     .syntax = "'<name>'",
     .abortsSweep = true},
    {.pattern = "CALCulate#:PARameter:DEFine",
     .allows = Allows::Command,
     .params = 2,
     .handler = parameterDefine,
     .syntax = "'<name>',S11|S21|S12|S22",
     .abortsSweep = true},
    {.pattern = "CALCulate#:PARameter:SDEFine",
     .allows = Allows::Command,
     .params = 2,
     .handler = parameterDefine,
     .syntax = "'<name>','S11'",
     .abortsSweep = true},
    {.pattern = "CALCulate#:PARameter:SELect",
     .allows = Allows::Both,
     .params = 1,
     .handler = parameterSelect,
     .syntax = "'<name>'"},
    {.pattern = "CALCulate#:PARameter:CATalog", .allows = Allows::Query, .handler = parameterCatalog},
    {.pattern = "CALCulate#:FORMat",
     .allows = Allows::Both,
     .params = 1,
     .handler = displayFormat,
     .syntax = "MLOGarithmic|MLINear|PHASe|UPHase|REAL|IMAGinary|SWR|SMITh|POLar|GDELay"},
    {.pattern = "CALCulate#:DATA",
     .allows = Allows::Query,
     .params = 1,
     .handler = calculateData,
     .syntax = "SDATa|FDATa"},
    {.pattern = "CALCulate#:DATA:CALL",
     .allows = Allows::Query,
     .params = 1,
     .handler = calculateDataChannel,
     .syntax = "SDATa|FDATa"},
    {.pattern = "CALCulate#:DATA:CALL:CATalog", .allows = Allows::Query, .handler = calculateDataChannelCatalog},
    {.pattern = "CALCulate#:DATA:ALL",
     .allows = Allows::Query,
     .params = 1,
     .handler = calculateDataAll,
     .syntax = "SDATa|FDATa"},
    {.pattern = "CALCulate#:X[:VALues]", .allows = Allows::Query, .handler = stimulusValues},
    {.pattern = "[SENSe#]:FREQuency:DATA", .allows = Allows::Query, .handler = stimulusValues},
    {.pattern = "FORMat[:DATA]",
     .allows = Allows::Both,
     .params = -1,
     .handler = formatData,
     .syntax = "ASCii[,0]|REAL,32|REAL,64"},
    {.pattern = "FORMat:BORDer",
     .allows = Allows::Both,
     .params = 1,
     .handler = formatBorder,
     .syntax = "NORMal|SWAPped"},
};

}  // namespace

// The span refers to a static array, so it stays valid for the whole run.
std::span<const CommandRow> calculateCommands() { return kRows; }

}  // namespace sim
