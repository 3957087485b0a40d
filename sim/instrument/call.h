#pragma once
// What a command handler works with: the analyser (its channels and shared settings), the status
// registers, the file store and the conversation the unit came on. A handler replies, raises an
// error, or asks to run again later.
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "analyser/analyser.h"
#include "analyser/status_registers.h"
#include "instrument/conversation.h"
#include "instrument/faults.h"
#include "scpi/result.h"
#include "storage/file_store.h"

namespace sim {

// A retry time, and what Instrument::run returns, for "not before new input arrives or the
// instrument's events() change" (a trigger, an abort): no time is known.
constexpr double kUntilWoken = std::numeric_limits<double>::infinity();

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
  const std::vector<std::string>& params() const { return unit.params; }

  // Adds a reply to the response message of the current line.
  void reply(std::string text);
  void replyData(std::string unit);
  // Raises an error into the queue: the one way a command fails. What the helpers of a handler
  // find wrong reaches it as a Failure.
  void error(int code, const std::string& detail = {});
  void error(const Failure& f) { error(f.code, f.detail); }
  // Whether a reply of about this many bytes may be made now. A large one waits for room in the
  // output budget (false, with retryAt set), at most kMaxRoomWaitSeconds a line; past that, or
  // when the line's replies would pass the budget on their own, it is refused with -225 (false,
  // the error raised).
  bool roomForReply(size_t bytes);
};

}  // namespace sim
