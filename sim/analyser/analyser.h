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
  // Every channel, calibration, standard measured and saved state holds a charge against the
  // budget (by default one without limit).
  Analyser(std::shared_ptr<const DeviceModel> device, const MeasurementConfig& config, MemoryBudget memory = {});

  // The *RST state; sweeps in progress end. The saved-state registers stay.
  void reset(double now);
  // The settings as a saved state keeps them, and such a state made current (sweeps end, data
  // is measured anew). -225, and nothing changes, when the state's channels and calibrations
  // would not fit the budget in place of those held now.
  AnalyserState state() const;
  Result<> restore(const AnalyserState& state, double now);
  MemoryBudget& memory() { return memory_; }
  const MemoryBudget& memory() const { return memory_; }

  GlobalSettings& global() { return global_; }
  const GlobalSettings& global() const { return global_; }
  // Channel n, or null when it does not exist.
  Channel* channel(int n);
  Channel& activeChannel() { return *channel(global_.activeChannel); }
  const ErrorModel& errors() const { return *errors_; }
  // Every channel, by number.
  const std::vector<std::unique_ptr<Channel>>& channels() const { return channels_; }
  // Creates channel n in its *RST state (without traces), unless it exists; -225 when it would
  // not fit the budget.
  Result<> addChannel(int n);
  // Admits a channel's settings growing to this many points and traces (its charge follows them;
  // smaller is always admitted): -225, and the charge stays, when they would not fit.
  Result<> fitChannel(Channel& ch, int points, std::size_t traces);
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

  // *SAV: the state into register n (0-9), in place of what it held; -225 when it would not fit.
  Result<> save(int n);
  // What register n holds; null when empty.
  const AnalyserState* saved(int n) const;

 private:
  struct SavedState {
    AnalyserState state;
    MemoryCharge memory;  // its settings; its calibrations are counted where they are shared
  };
  // A channel with its charge, which room() must have admitted.
  std::unique_ptr<Channel> makeChannel(ChannelSettings settings);
  void forgetTrace(const std::string& name);

  std::shared_ptr<const DeviceModel> device_;
  std::shared_ptr<const ErrorModel> errors_;  // one test set, whatever the device and the channel
  MeasurementConfig config_;
  GlobalSettings global_;
  std::vector<std::unique_ptr<Channel>> channels_;
  std::uint64_t retiredEvents_ = 0;  // of channels gone, so that events() only grows
  MemoryBudget memory_;
  std::array<std::optional<SavedState>, kSavedStates> saved_;
};

// The bytes a saved state's settings hold (its calibrations not included).
std::size_t stateBytes(const AnalyserState& s);

}  // namespace sim
