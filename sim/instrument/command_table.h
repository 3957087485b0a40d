#pragma once
// The command set as data: a header pattern per row, with its handler. Handlers work on the
// analyser (its channels and shared settings), the status registers and the file store; they
// know nothing of the instrument or the server above them.
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "analyser/analyser.h"
#include "analyser/status_registers.h"
#include "instrument/conversation.h"
#include "instrument/faults.h"
#include "storage/file_store.h"

namespace sim {

// A retry time, and what Instrument::run returns, for "not before new input arrives or the
// instrument's events() change" (a trigger, an abort): no time is known.
constexpr double kUntilWoken = std::numeric_limits<double>::infinity();

// What a handler works with. It replies, raises errors, or asks to run again later.
struct Call {
  Analyser& analyser;
  StatusRegisters& status;
  Conversation& conv;
  const ActiveFault& fault;
  FileStore& store;
  const MessageUnit& unit;
  double now;
  double retryAt = -1;  // >= 0: not done; run this unit again at that time (kUntilWoken: see there)
  bool failed = false;  // an error was raised
  // The header's numeric suffixes, one per # node of the row's pattern: -1 where none was given.
  std::vector<int> suffixes;
  // The channel the header addresses: its channel suffix, or the active channel.
  Channel* channel = nullptr;
  bool channelGiven = false;  // the header named the channel

  // The addressed channel's settings and measurement, and the settings all channels share.
  ChannelSettings& settings() { return channel->settings; }
  Measurement& meas() { return channel->meas; }
  GlobalSettings& global() { return analyser.global(); }
  // Suffix i of the header, or dflt where none was given.
  int suffix(size_t i, int dflt = 1) const { return i < suffixes.size() && suffixes[i] >= 0 ? suffixes[i] : dflt; }

  // Adds a reply to the response message of the current line.
  void reply(std::string text);
  void replyData(std::string unit);
  void error(int code, const std::string& detail = {});
  const std::vector<std::string>& params() const { return unit.params; }
};

using Handler = void (*)(Call&);

enum class Allows { Command, Query, Both };

struct CommandRow {
  const char* pattern;  // e.g. "[SENSe#]:FREQuency:STARt" or "*ESE"
  const char* name;     // canonical long form, upper case, without optional nodes
  Allows allows;
  int params;  // parameters a command takes: exact count, or -1 for "checked by the handler"
  Handler handler;
  const char* syntax;                   // the parameters, for the command listing
  const NumericRange* range = nullptr;  // a numeric setting: MINimum/MAXimum/DEFault apply
  bool abortsSweep = false;             // a change aborts a sweep in progress
  // A numeric setting whose range follows other settings (the sweep time's minimum follows the
  // points and the IF bandwidth); used instead of range.
  NumericRange (*rangeFor)(const ChannelSettings&) = nullptr;
  // The parameters the query takes beside MINimum/MAXimum/DEFault, and their syntax for the listing.
  int queryParams = 0;
  const char* querySyntax = "";
};

// The rows of each command group, in the order the command listing shows them.
std::span<const CommandRow> commonCommands();
std::span<const CommandRow> senseCommands();
std::span<const CommandRow> correctionCommands();
std::span<const CommandRow> sourceCommands();
std::span<const CommandRow> triggerCommands();
std::span<const CommandRow> calculateCommands();
std::span<const CommandRow> markerCommands();
std::span<const CommandRow> channelCommands();
std::span<const CommandRow> displayCommands();
std::span<const CommandRow> memoryCommands();
std::span<const CommandRow> statusCommands();
std::span<const CommandRow> systemCommands();

// Runs one message unit against the table.
void dispatch(Call& call);

// The command set, one line per row, for vnasim --commands.
std::string commandListing();

}  // namespace sim
