#pragma once
// Misbehaviour on demand: each fault is one row of hooks beside the normal path.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "block_encoding.h"
#include "conversation.h"
#include "error_queue.h"

namespace sim {

struct DataReply {
  std::vector<double> values;
  int valuesPerPoint = 2;
  DataFormat format = DataFormat::Real64;
  bool swapped = true;
};

struct FaultKind;

struct ActiveFault {
  const FaultKind* kind = nullptr;  // null: behave
  double seconds = 0;               // the argument of faults that take one
};

// Finds a fault by name; false if there is none. seconds is used by faults that take it.
bool selectFault(std::string_view name, double seconds, ActiveFault& out);
bool faultTakesSeconds(std::string_view name);
std::string faultList();  // for --help

bool hangsUpOnAccept(const ActiveFault& f);
// Extra delay of *OPC? after the sweep has completed; infinity for never.
double completionDelay(const ActiveFault& f);
// Queues the reply to a data query.
void deliverData(const ActiveFault& f, const DataReply& data, Conversation& conv, double now);
// An error to raise instead of executing this set-up command, if the fault rejects it.
std::optional<std::pair<int, std::string>> rejection(const ActiveFault& f, std::string_view commandPath);

}  // namespace sim
