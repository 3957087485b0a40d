#pragma once
// The measuring part of the analyser, below the command handlers: the device under test, the
// sweep in progress and the trace it holds. A sweep's noise is drawn once, when it completes, so
// every read of a held sweep gives the same trace.
#include <complex>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "scpi/block_encoding.h"
#include "devices/device_model.h"
#include "analyser/settings.h"

namespace sim {

struct MeasurementConfig {
  double sweepTimeScale = 1.0;
  double noiseDb = 0;  // 0: no noise
  std::uint64_t seed = 1;
};

// How long a sweep takes on the analyser: with AUTO on, points x (1 / IF bandwidth + settling per
// point); with AUTO off, the time asked for, but never less than that.
double minimumSweepTime(const Settings& s);
double sweepTime(const Settings& s);

class Measurement {
 public:
  Measurement(std::shared_ptr<const DeviceModel> device, const MeasurementConfig& config);

  // How long vnasim takes for a sweep: the analyser's sweep time x the configured scale.
  double sweepDuration(const Settings& s) const { return config_.sweepTimeScale * sweepTime(s); }

  // INITiate in single-sweep mode: with the trigger source IMMediate the sweep starts now;
  // otherwise it is armed and waits for a trigger. False, and nothing changes, when a sweep is
  // already armed or running.
  bool initiate(const Settings& s, double now);
  // A trigger (*TRG, TRIGger:IMMediate): starts the armed sweep, or in continuous mode with a
  // BUS or MANual source the next one. False when nothing waits for it.
  bool trigger(const Settings& s, double now);
  // Ends a running sweep now, without a trace, and disarms; nothing when neither.
  void abort(double now);
  bool running(double now) const { return now < doneAt_; }
  bool armed() const { return armed_; }
  // An INITiate that has not completed: *OPC?, *OPC and *WAI wait for it.
  bool pending(double now) const { return armed_ || running(now); }
  double completesAt() const { return doneAt_; }
  // Counts sweep starts, arms and aborts, so that waiters elsewhere know to look again.
  std::uint64_t events() const { return events_; }
  // The OPERation condition now: sweeping, waiting for a trigger.
  int operationCondition(const Settings& s, double now) const;

  // The trace to read: in single-sweep mode the one the last sweep left (taken now if it no longer
  // fits the settings); in continuous mode the latest sweep, a new one each sweep time.
  const std::vector<std::complex<double>>& trace(const Settings& s, double now);

  static constexpr double kSettlingPerPointS = 20e-6;
  // With the RF output off the receiver sees only its own noise, at this level.
  static constexpr double kNoiseFloorDb = -80;

 private:
  struct Plan {
    double startHz = 0, stopHz = 0;
    int points = 0;
    bool logSweep = false;
    bool rfOn = true;
    bool operator==(const Plan&) const = default;
  };
  static Plan planOf(const Settings& s) { return {s.startHz, s.stopHz, s.points, s.logSweep, s.rfOn}; }
  void startSweep(const Settings& s, double now);
  void take(const Plan& plan, double now);  // measures the device with fresh noise

  std::shared_ptr<const DeviceModel> device_;
  MeasurementConfig config_;
  double noiseSigma_;
  std::mt19937_64 rng_;
  double doneAt_ = 0;
  bool armed_ = false;
  std::uint64_t events_ = 0;
  Plan sweeping_;                     // the plan of the sweep started last
  bool pendingTake_ = false;          // that sweep completes into the held trace
  Plan held_;  // of the trace held; no points before the first sweep
  double heldAt_ = 0;
  std::vector<std::complex<double>> trace_;
};

// The selected trace as a data query sends it: SDATA as real and imaginary part per point, FDATA
// as dB magnitude. The one-port model has nothing on port 2: transmission reads as zero.
DataReply readTrace(const Settings& s, Measurement& meas, bool formatted, double now);

}  // namespace sim
