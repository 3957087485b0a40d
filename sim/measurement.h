#pragma once
// The measuring part of the analyser, below the command handlers: the device under test, the
// sweep in progress and the trace it holds. A sweep's noise is drawn once, when it completes, so
// every read of a held sweep gives the same trace.
#include <complex>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "block_encoding.h"
#include "device_model.h"
#include "settings.h"

namespace sim {

struct MeasurementConfig {
  double sweepTimeScale = 1.0;
  double noiseDb = 0;  // 0: no noise
  std::uint64_t seed = 1;
};

class Measurement {
 public:
  Measurement(std::shared_ptr<const DeviceModel> device, const MeasurementConfig& config);

  // Sweep time: points x (1 / IF bandwidth + settling per point) x the configured scale.
  double sweepDuration(const Settings& s) const;

  // Starts a single sweep with these settings; it completes sweepDuration later.
  void startSweep(const Settings& s, double now);
  // Ends a running sweep now, without a trace; nothing when none runs.
  void abort(double now);
  bool running(double now) const { return now < doneAt_; }
  double completesAt() const { return doneAt_; }
  // Counts sweep starts and aborts, so that waiters elsewhere know to look again.
  std::uint64_t events() const { return events_; }

  // The trace to read: in single-sweep mode the one the last sweep left (taken now if it no longer
  // fits the settings); in continuous mode the latest sweep, a new one each sweep time.
  const std::vector<std::complex<double>>& trace(const Settings& s, double now);

  static constexpr double kSettlingPerPointS = 20e-6;

 private:
  struct Plan {
    double startHz = 0, stopHz = 0;
    int points = 0;
    bool logSweep = false;
    bool operator==(const Plan&) const = default;
  };
  static Plan planOf(const Settings& s) { return {s.startHz, s.stopHz, s.points, s.logSweep}; }
  void take(const Plan& plan, double now);  // measures the device with fresh noise

  std::shared_ptr<const DeviceModel> device_;
  MeasurementConfig config_;
  double noiseSigma_;
  std::mt19937_64 rng_;
  double doneAt_ = 0;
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
