// MMEMory: the file store. State files, Touchstone export of a channel, and files moved to and
// from a client whole. Every name is checked before anything is touched (-257); nothing is ever
// half-written.
#include <cmath>

#include "analyser/state_file.h"
#include "devices/touchstone_writer.h"
#include "instrument/command_table.h"
#include "instrument/parameters.h"

namespace sim {
namespace {

// Exactly two parameters; -109 or -108 otherwise.
Result<> twoParams(const Call& c) {
  if (c.params().size() == 2) return {};
  return Failure{c.params().size() < 2 ? kMissingParameter : kParameterNotAllowed, c.unit.text};
}

// <n>,'<file>': n names the state; an analyser with one state per file takes 1.
Result<std::string> stateFileParams(const Call& c) {
  if (const Result<> two = twoParams(c); !two) return two.failure();
  const Result<double> n = numberParam(c, 0, Unit::None);
  if (!n) return n.failure();
  if (*n != 1) return Failure{kDataOutOfRange, c.unit.text};
  return fileNameParam(c, 1);
}

void storeState(Call& c) {
  const Result<std::string> file = stateFileParams(c);
  if (!file) return c.error(file.failure());
  if (const Result<> stored = c.store.write(*file, writeStateFile(c.analyser.state())); !stored)
    c.error(stored.failure());
}

void loadState(Call& c) {
  const Result<std::string> file = stateFileParams(c);
  if (!file) return c.error(file.failure());
  const Result<std::string> text = c.store.read(*file);
  if (!text) return c.error(text.failure());
  const Result<AnalyserState> state = readStateFile(*text);
  if (!state) return c.error(state.failure().code, *file + ": " + state.failure().detail);
  if (Result<> restored = c.analyser.restore(*state, c.now); !restored) c.error(restored.failure());
}

// The Touchstone file of a channel's S-parameters: .s1p when its traces measure one reflection
// (S11 or S22), else .s2p; a .s2p may always be asked for.
void storeTouchstone(Call& c) {
  if (const Result<> two = twoParams(c); !two) return c.error(two.failure());
  const Result<double> n = numberParam(c, 0, Unit::None);
  if (!n) return c.error(n.failure());
  Channel* ch =
      *n == std::floor(*n) && std::abs(*n) <= kMaxChannels ? c.analyser.channel(static_cast<int>(*n)) : nullptr;
  if (!ch) return c.error(kDataOutOfRange, "no channel " + c.params()[0]);
  const Result<std::string> named = fileNameParam(c, 1);
  if (!named) return c.error(named.failure());
  const std::string& file = *named;
  std::string extension = file.size() >= 4 ? file.substr(file.size() - 4) : "";
  for (char& e : extension) e = static_cast<char>(std::tolower(static_cast<unsigned char>(e)));
  if (extension != ".s1p" && extension != ".s2p")
    return c.error(kFileNameError, "a Touchstone file name ends in .s1p or .s2p");
  bool s11 = false, s22 = false, transmission = false;
  for (const Trace& t : ch->settings.traces) {
    s11 |= t.parameter == kS11;
    s22 |= t.parameter == kS22;
    transmission |= t.parameter == kS21 || t.parameter == kS12;
  }
  const int ports = extension == ".s1p" ? 1 : 2;
  if (ports == 1 && (transmission || (s11 && s22)))
    return c.error(kSettingsConflict,
                   "channel " + std::to_string(ch->settings.number) + " measures two ports: name a .s2p file");
  if (!sweepComplete(c, *ch)) return;
  const Trace4& traces = ch->traces(c.global().rfOn, c.now);
  const std::vector<double> f = sweepFrequencies(ch->settings);
  std::vector<TouchstonePoint> points(f.size());
  for (size_t i = 0; i < f.size(); ++i) {
    points[i].frequencyHz = f[i];
    for (int k = 0; k < kSParameterCount; ++k) points[i].s[static_cast<size_t>(k)] = traces[static_cast<size_t>(k)][i];
  }
  const std::string comment = "vnasim channel " + std::to_string(ch->settings.number);
  if (const Result<> stored = c.store.write(file, writeTouchstone(points, ports, s22 && !s11 ? kS22 : kS11, comment));
      !stored)
    c.error(stored.failure());
}

// Used bytes, free bytes, then "name,,size" per file.
void catalog(Call& c) {
  const std::vector<StoredFile> files = c.store.list();
  std::uint64_t used = 0;
  for (const StoredFile& f : files) used += f.size;
  std::string text = std::to_string(used) + "," + std::to_string(used < kMaxStoreBytes ? kMaxStoreBytes - used : 0);
  for (const StoredFile& f : files) text += "," + quoted(f.name + ",," + std::to_string(f.size));
  c.reply(text);
}

void deleteFile(Call& c) {
  const Result<std::string> file = fileNameParam(c, 0);
  if (!file) return c.error(file.failure());
  if (const Result<> removed = c.store.remove(*file); !removed) c.error(removed.failure());
}

void fileData(Call& c) {
  if (c.unit.query) {
    const Result<std::string> file = fileNameParam(c, 0);
    if (!file) return c.error(file.failure());
    const Result<std::string> bytes = c.store.read(*file);
    if (!bytes) return c.error(bytes.failure());
    if (!c.roomForReply(bytes->size() + 16)) return;
    return c.replyData(blockHeader(bytes->size()) + *bytes);
  }
  if (const Result<> two = twoParams(c); !two) return c.error(two.failure());
  const Result<std::string> file = fileNameParam(c, 0);
  if (!file) return c.error(file.failure());
  const Result<std::string_view> bytes = blockParam(c, 1);
  if (!bytes) return c.error(bytes.failure());
  if (const Result<> stored = c.store.write(*file, *bytes); !stored) c.error(stored.failure());
}

constexpr CommandRow kRows[] = {
    {.pattern = "MMEMory:STORe:STATe",
     .allows = Allows::Command,
     .params = -1,
     .handler = storeState,
     .syntax = "1,'<file>'"},
    {.pattern = "MMEMory:LOAD:STATe",
     .allows = Allows::Command,
     .params = -1,
     .handler = loadState,
     .syntax = "1,'<file>'"},
    {.pattern = "MMEMory:STORe:TRACe:CHANnel",
     .allows = Allows::Command,
     .params = -1,
     .handler = storeTouchstone,
     .syntax = "<channel>,'<file>.s1p|.s2p'"},
    {.pattern = "MMEMory:CATalog", .allows = Allows::Query, .handler = catalog},
    {.pattern = "MMEMory:DELete", .allows = Allows::Command, .params = 1, .handler = deleteFile, .syntax = "'<file>'"},
    {.pattern = "MMEMory:DATA",
     .allows = Allows::Both,
     .params = -1,
     .handler = fileData,
     .syntax = "'<file>',<block>",
     .queryParams = 1,
     .querySyntax = "'<file>'"},
};

}  // namespace

std::span<const CommandRow> memoryCommands() { return kRows; }

}  // namespace sim
