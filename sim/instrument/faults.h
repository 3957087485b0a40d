#pragma once
// Misbehaviour on demand: each fault is one row of hooks beside the normal path.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "instrument/conversation.h"
#include "scpi/block_encoding.h"
#include "scpi/error_codes.h"
#include "scpi/result.h"

namespace sim {

struct FaultKind;

struct ActiveFault {
  const FaultKind* kind = nullptr;  // null: behave
  double seconds = 0;               // the argument of faults that take one
};

// Finds a fault by name; false if there is none. seconds is used by faults that take it.
bool selectFault(std::string_view name, double seconds, ActiveFault& out);
bool faultTakesSeconds(std::string_view name);
// For --help and the manual: each fault's name, what it does, and whether it takes seconds.
struct FaultDescription {
  std::string_view name;
  std::string_view help;
  bool takesSeconds;
};
std::vector<FaultDescription> faultDescriptions();

bool hangsUpOnAccept(const ActiveFault& f);
// Extra delay of *OPC? after the sweep has completed; infinity for never.
double completionDelay(const ActiveFault& f);
// The data query's reply unit; nothing when the fault withholds it.
std::optional<std::string> dataUnit(const ActiveFault& f, const DataReply& data);
// Queues a whole response message (with its terminator). One that carries trace data may be
// sent in pieces or cut by the fault.
void deliverResponse(const ActiveFault& f, std::string message, bool carriesData, Conversation& conv, double now);
// Whether the fault lets this set-up command run (named as the command table names it); when it
// does not, the error to raise instead.
Result<> faultAdmits(const ActiveFault& f, std::string_view commandName);

}  // namespace sim
