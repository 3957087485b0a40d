#pragma once
// The analyser's channels and what they share: the active channel, the settings of all channels,
// the display set-up and the saved-state registers. Sweeps of several channels run one after
// another; the status registers and *OPC see all of them as one.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analyser/analyser_state.h"
#include "channel/channel.h"

namespace sim {

// *SAV and *RCL registers 0 to 9.
constexpr int kSavedStates = 10;

class Analyser {
 public:
  Analyser(std::shared_ptr<const DeviceModel> device, const MeasurementConfig& config);

  // The *RST state; sweeps in progress end. The saved-state registers stay.
  void reset(double now);
  // The settings as a saved state keeps them, and such a state made current (sweeps end, data
  // is measured anew).
  AnalyserState state() const;
  void restore(const AnalyserState& state, double now);

  GlobalSettings& global() { return global_; }
  const GlobalSettings& global() const { return global_; }
  // Channel n, or null when it does not exist.
  Channel* channel(int n);
  Channel& activeChannel() { return *channel(global_.activeChannel); }
  const ErrorModel& errors() const { return *errors_; }
  // Every channel, by number.
  const std::vector<std::unique_ptr<Channel>>& channels() const { return channels_; }
  // Creates channel n in its *RST state (without traces); false when it exists.
  bool addChannel(int n);
  // Deletes channel n and its traces; the active channel moves to the lowest one left. False for
  // the last channel: an analyser always has one.
  bool removeChannel(int n, double now);

  // Traces over all channels: their names are unique.
  size_t traceCount() const;
  // The channel that holds a trace of this name, or null.
  Channel* channelOfTrace(const std::string& name);
  // Deletes a trace, whichever channel holds it, or every trace of a channel; the window entries
  // that show them go too. False when there is no such trace.
  bool deleteTrace(const std::string& name);
  void deleteTraces(Channel& ch);

  // All channels' sweeps together, for *OPC, *WAI and the status registers.
  bool pending(double now) const;
  bool running(double now) const;
  bool armed() const;
  double completesAt() const;
  void abort(double now);
  // Changes when a sweep starts or is aborted, or a channel goes.
  std::uint64_t events() const;
  // A trigger for every channel that waits for one, swept one after another from now. False
  // when none waits.
  bool trigger(double now);
  // When a sweep that starts now would start: after every channel's sweep already running.
  double nextStart(double now) const;

  std::array<std::optional<AnalyserState>, kSavedStates> saved;

 private:
  std::unique_ptr<Channel> makeChannel(ChannelSettings settings) const;
  void forgetTrace(const std::string& name);

  std::shared_ptr<const DeviceModel> device_;
  std::shared_ptr<const ErrorModel> errors_;  // one test set, whatever the device and the channel
  MeasurementConfig config_;
  GlobalSettings global_;
  std::vector<std::unique_ptr<Channel>> channels_;
  std::uint64_t retiredEvents_ = 0;  // of channels gone, so that events() only grows
};

}  // namespace sim
