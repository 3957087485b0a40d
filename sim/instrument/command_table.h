#pragma once
// The command set as data: a header pattern per row, with its handler. Handlers work on the
// analyser (its channels and shared settings), the status registers and the file store; they
// know nothing of the instrument or the server above them.
#include <span>
#include <string>

#include "instrument/call.h"

namespace sim {

using Handler = void (*)(Call&);

enum class Allows { Command, Query, Both };

// A row names what it uses, by designated initialisers; the rest keep these defaults. A row's
// command is known by its name, its pattern's long form in upper case with every node, optional
// ones too ("SENSE:FREQUENCY:START", "*ESE"): what --fault matches a set-up command by.
struct CommandRow {
  const char* pattern = "";  // e.g. "[SENSe#]:FREQuency:STARt" or "*ESE"
  Allows allows = Allows::Both;
  int params = 0;  // parameters a command takes: exact count, or -1 for "checked by the handler"
  Handler handler = nullptr;
  const char* syntax = "";              // the parameters, for the command listing
  const NumericRange* range = nullptr;  // a numeric setting: MINimum/MAXimum/DEFault apply
  // A numeric setting whose range follows other settings (the sweep time's minimum follows the
  // points and the IF bandwidth); used instead of range.
  NumericRange (*rangeFor)(const ChannelSettings&) = nullptr;
  bool abortsSweep = false;  // a change aborts a sweep in progress
  // The parameters the query takes beside MINimum/MAXimum/DEFault, and their syntax for the listing.
  int queryParams = 0;
  const char* querySyntax = "";
  // The pattern of the row this one is another spelling of (SWEep:SPACing of SWEep:TYPE): its
  // command, and name, are that row's. Null: the row's own.
  const char* sameAs = nullptr;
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
