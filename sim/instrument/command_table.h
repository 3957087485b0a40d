#pragma once
// The command set as data: a header pattern per row, with its handler. Handlers work on the
// settings, the status registers and the measurement; they know nothing of the instrument or
// the server above them.
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "analyser/conversation.h"
#include "analyser/faults.h"
#include "analyser/measurement.h"
#include "analyser/settings.h"
#include "analyser/status_registers.h"

namespace sim {

// A retry time, and what Instrument::run returns, for "not before new input arrives or the
// instrument's events() change" (a trigger, an abort): no time is known.
constexpr double kUntilWoken = std::numeric_limits<double>::infinity();

// What a handler works with. It replies, raises errors, or asks to run again later.
struct Call {
  Settings& settings;
  StatusRegisters& status;
  Measurement& meas;
  Conversation& conv;
  const ActiveFault& fault;
  const MessageUnit& unit;
  double now;
  double retryAt = -1;  // >= 0: not done; run this unit again at that time (kUntilWoken: see there)
  bool failed = false;  // an error was raised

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
  int params;           // parameters a command takes: exact count, or -1 for "checked by the handler"
  Handler handler;
  const char* syntax;   // the parameters, for the command listing
  const NumericRange* range = nullptr;  // a numeric setting: MINimum/MAXimum/DEFault apply
  bool abortsSweep = false;             // a change aborts a sweep in progress
  // A numeric setting whose range follows other settings (the sweep time's minimum follows the
  // points and the IF bandwidth); used instead of range.
  NumericRange (*rangeFor)(const Settings&) = nullptr;
};

// The rows of each command group, in the order the command listing shows them.
std::span<const CommandRow> commonCommands();
std::span<const CommandRow> senseCommands();
std::span<const CommandRow> sourceCommands();
std::span<const CommandRow> triggerCommands();
std::span<const CommandRow> calculateCommands();
std::span<const CommandRow> statusCommands();
std::span<const CommandRow> systemCommands();

// Runs one message unit against the table.
void dispatch(Call& call);

// The command set, one line per row, for vnasim --commands.
std::string commandListing();

}  // namespace sim
