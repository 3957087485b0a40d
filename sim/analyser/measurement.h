#pragma once
// The measuring part of the analyser, below the command handlers: the device under test, the
// sweep in progress and the traces it holds. One sweep measures all four S-parameters (every
// trace of the channel is swept together), each with its own noise. A sweep's noise is drawn
// once, when it completes, so every read of a held sweep gives the same trace.
#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "analyser/settings.h"
#include "devices/device_model.h"
#include "scpi/block_encoding.h"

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

// The frequency of each point: evenly spaced, or geometrically for a LOGarithmic sweep.
std::vector<double> sweepFrequencies(const Settings& s);

using Trace4 = std::array<std::vector<std::complex<double>>, kSParameterCount>;

class Measurement {
 public:
  Measurement(std::shared_ptr<const DeviceModel> device, const MeasurementConfig& config);

  // How long vnasim takes for a sweep: the analyser's sweep time x the configured scale.
  double sweepDuration(const Settings& s) const { return config_.sweepTimeScale * sweepTime(s); }

  // INITiate in single-sweep mode: with the trigger source IMMediate the sweeps (SWEep:COUNt of
  // them) start now; otherwise they are armed and wait for a trigger. False, and nothing
  // changes, when sweeps are already armed or running.
  bool initiate(const Settings& s, double now);
  // A trigger (*TRG, TRIGger:IMMediate): starts the armed sweeps, or in continuous mode with a
  // BUS or MANual source the next one. False when nothing waits for it.
  bool trigger(const Settings& s, double now);
  // Ends running sweeps now, without a trace, and disarms; nothing when neither.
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
  // AVERage:CLEar: the next sweep starts the average afresh.
  void clearAverage() { averaged_ = 0; }

  // The traces to read, S11 S21 S12 S22: in single-sweep mode what the last sweeps left (taken
  // now if they no longer fit the settings); in continuous mode the latest, renewed each sweep
  // time. With averaging on, the running mean of the sweeps.
  const Trace4& traces(const Settings& s, double now);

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
  // Measures `sweeps` sweeps of the plan into the held traces, averaged with averageCount.
  void take(const Plan& plan, long long sweeps, int averageCount, double now);

  std::shared_ptr<const DeviceModel> device_;
  MeasurementConfig config_;
  double noiseSigma_;
  std::mt19937_64 rng_;
  double doneAt_ = 0;
  bool armed_ = false;
  std::uint64_t events_ = 0;
  Plan sweeping_;              // the plan of the sweeps started last
  int sweepingCount_ = 1;      // and how many there are
  bool pendingTake_ = false;   // those sweeps complete into the held traces
  Plan held_;                  // of the traces held; no points before the first sweep
  double heldAt_ = 0;
  int averaged_ = 0;           // sweeps in the held average, up to the averaging count
  Trace4 traces_;
};

// The selected trace as a data query sends it: SDATA as real and imaginary part per point, FDATA
// in the trace's display format. Needs a selected trace.
DataReply readTrace(const Settings& s, Measurement& meas, bool formatted, double now);

}  // namespace sim
