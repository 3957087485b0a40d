// MMEMory: the file store. State files, calibration files, Touchstone export of a channel, and
// files moved to and from a client (a file larger than one reply, in parts). Every name is
// checked before anything is touched (-257); nothing is ever half-written.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "analyser/state_file.h"
#include "calibration/calibration.h"
#include "calibration/calibration_file.h"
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
  const std::optional<std::string> text = writeStateFile(c.analyser.state(), kMaxFileBytes);
  if (!text) return c.error(fileTooLarge("the state file of this set-up"));
  if (const Result<> stored = c.store.write(*file, *text); !stored) c.error(stored.failure());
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

// <channel>,'<file>': the channel (-222 when there is none of that number) and the file's name.
Result<std::pair<Channel*, std::string>> channelFileParams(Call& c) {
  if (const Result<> two = twoParams(c); !two) return two.failure();
  const Result<double> n = numberParam(c, 0, Unit::None);
  if (!n) return n.failure();
  Channel* ch =
      *n == std::floor(*n) && std::abs(*n) <= kMaxChannels ? c.analyser.channel(static_cast<int>(*n)) : nullptr;
  if (!ch) return Failure{kDataOutOfRange, "no channel " + c.params()[0]};
  const Result<std::string> named = fileNameParam(c, 1);
  if (!named) return named.failure();
  return std::pair{ch, *named};
}

std::string describe(const Stimulus& s) {
  char text[96];
  std::snprintf(text, sizeof text, "%.9g to %.9g Hz, %d points, %s", s.startHz, s.stopHz, s.points,
                s.logSweep ? "logarithmic" : "linear");
  return text;
}

// A channel's calibration, as a calibration file.
void storeCalibration(Call& c) {
  const auto params = channelFileParams(c);
  if (!params) return c.error(params.failure());
  const auto& [ch, file] = *params;
  const Calibration* cal = ch->settings.calibration.get();
  if (!cal) return c.error(kSettingsConflict, "channel " + std::to_string(ch->settings.number) + " has no calibration");
  if (calibrationFileBytes(cal->terms.size()) > kMaxFileBytes) return c.error(fileTooLarge("the calibration file"));
  if (const Result<> stored = c.store.write(file, writeCalibrationFile(*cal)); !stored) c.error(stored.failure());
}

// A calibration file made the channel's calibration, with correction on, as a calibration
// measured on it would be; it must be for the channel's stimulus, and anything wrong with it
// leaves the channel as it was.
void loadCalibration(Call& c) {
  const auto params = channelFileParams(c);
  if (!params) return c.error(params.failure());
  const auto& [ch, file] = *params;
  const Result<std::string> bytes = c.store.read(file);
  if (!bytes) return c.error(bytes.failure());
  Result<Calibration> cal = readCalibrationFile(*bytes);
  if (!cal) return c.error(cal.failure().code, file + ": " + cal.failure().detail);
  const Stimulus here = stimulusOf(ch->settings);
  if (cal->stimulus != here)
    return c.error(kSettingsConflict, file + " is a calibration for " + describe(cal->stimulus) + "; channel " +
                                          std::to_string(ch->settings.number) + " sweeps " + describe(here));
  Result<MemoryCharge> held =
      c.analyser.memory().charge(MemoryUse::Calibrations, calibrationBytes(cal->terms.size()),
                                 "calibration of channel " + std::to_string(ch->settings.number));
  if (!held) return c.error(held.failure());
  ch->settings.calibration = CalibrationRef(std::move(*cal), std::move(*held));
  ch->settings.correction = true;
}

// The Touchstone file of a channel's S-parameters: .s1p when its traces measure one reflection
// (S11 or S22), else .s2p; a .s2p may always be asked for.
void storeTouchstone(Call& c) {
  const auto params = channelFileParams(c);
  if (!params) return c.error(params.failure());
  const auto& [ch, file] = *params;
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
  const SParameter onePort = s22 && !s11 ? kS22 : kS11;
  if (const std::optional<std::string> bad = firstNonFiniteValue(points, ports, onePort))
    return c.error(kExecutionError, *bad + " is not finite, which Touchstone cannot hold");
  const std::string comment = "vnasim channel " + std::to_string(ch->settings.number);
  if (const Result<> stored = c.store.write(file, writeTouchstone(points, ports, onePort, comment)); !stored)
    c.error(stored.failure());
}

// Used bytes, free bytes, then "name,,size" per file.
void catalog(Call& c) {
  const std::vector<StoredFile> files = c.store.list();
  std::uint64_t used = 0;
  for (const StoredFile& f : files) used += f.size;
  std::string text = std::to_string(used) + "," + std::to_string(c.store.freeBytes());
  for (const StoredFile& f : files) text += "," + quoted(f.name + ",," + std::to_string(f.size));
  c.reply(text);
}

void deleteFile(Call& c) {
  const Result<std::string> file = fileNameParam(c, 0);
  if (!file) return c.error(file.failure());
  if (const Result<> removed = c.store.remove(*file); !removed) c.error(removed.failure());
}

// '<file>'[,<offset>[,<length>]]: the file's bytes from offset (0 by default), length of them
// (all that follow by default). A file larger than one reply may carry is fetched in parts.
void fileDataQuery(Call& c) {
  if (c.params().empty() || c.params().size() > 3)
    return c.error(c.params().empty() ? kMissingParameter : kParameterNotAllowed, c.unit.text);
  const Result<std::string> file = fileNameParam(c, 0);
  if (!file) return c.error(file.failure());
  Result<std::string> bytes = c.store.read(*file);
  if (!bytes) return c.error(bytes.failure());
  std::uint64_t part[2] = {0, bytes->size()};
  for (size_t i = 1; i < c.params().size(); ++i) {
    const Result<double> v = numberParam(c, i, Unit::None);
    if (!v) return c.error(v.failure());
    // An offset within the file (its end included); a length of any size, cut at the file's end.
    const double most = i == 1 ? static_cast<double>(bytes->size()) : 1e15;
    if (*v != std::floor(*v) || *v < 0 || *v > most)
      return c.error(kDataOutOfRange, c.params()[i] + ": the file has " + std::to_string(bytes->size()) + " bytes");
    part[i - 1] = static_cast<std::uint64_t>(*v);
  }
  const std::uint64_t length =
      c.params().size() == 3 ? std::min(part[1], bytes->size() - part[0]) : bytes->size() - part[0];
  if (!c.conv.fitsTheLine(length + 16))
    return c.error(kOutOfMemory, *file + " is " + std::to_string(length) +
                                     " bytes, more than one reply carries: ask for it in parts, MMEM:DATA? '" + *file +
                                     "',<offset>,<length>");
  if (!c.roomForReply(length + 16)) return;
  c.replyData(blockHeader(length) + bytes->substr(part[0], length));
}

void fileData(Call& c) {
  if (c.unit.query) return fileDataQuery(c);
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
     .queryParams = -1,
     .querySyntax = "'<file>'[,<offset>[,<length>]]"},
    {.pattern = "MMEMory:STORe:CORRection",
     .allows = Allows::Command,
     .params = -1,
     .handler = storeCalibration,
     .syntax = "<channel>,'<file>'"},
    {.pattern = "MMEMory:LOAD:CORRection",
     .allows = Allows::Command,
     .params = -1,
     .handler = loadCalibration,
     .syntax = "<channel>,'<file>'"},
};

}  // namespace

std::span<const CommandRow> memoryCommands() { return kRows; }

}  // namespace sim
