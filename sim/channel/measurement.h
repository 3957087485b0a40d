#pragma once
// A channel's measuring part, below the command handlers: the device under test, the channel's
// sweep in progress and the raw traces it holds. One sweep measures all four S-parameters (every
// trace of the channel is swept together) through the analyser's error model, each with its own
// noise. A sweep's noise is drawn once, when it completes, so every read of a held sweep gives
// the same trace. rfOn is the analyser's RF output, which all channels share. Correction is
// applied above, to what is held here (averaging, as on analysers, is of raw data).
#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "calibration/calibration.h"
#include "calibration/error_model.h"
#include "channel/channel_settings.h"
#include "devices/calibration_standards.h"
#include "devices/device_model.h"
#include "scpi/block_encoding.h"

namespace sim {

struct MeasurementConfig {
  double sweepTimeScale = 1.0;
  double noiseDb = 0;           // 0: no noise
  std::uint64_t seed = 1;       // the analyser's error model
  std::uint64_t noiseSeed = 1;  // the noise, apart: standards measured in separate runs need their own draws
};

// How long a sweep takes on the analyser: with AUTO on, points x (1 / IF bandwidth + settling per
// point); with AUTO off, the time asked for, but never less than that.
double minimumSweepTime(const ChannelSettings& s);
double sweepTime(const ChannelSettings& s);

// The frequency of each point: evenly spaced, or geometrically for a LOGarithmic sweep.
std::vector<double> sweepFrequencies(const ChannelSettings& s);
Stimulus stimulusOf(const ChannelSettings& s);

// A calibration standard's raw readings, complete at readyAt unless an ABORt came first.
struct Acquisition {
  Trace4 raw;
  Stimulus stimulus;
  double readyAt = 0;
  std::shared_ptr<const bool> aborted;
  MemoryCharge memory;  // what its readings hold
};

// The bytes traces of S-parameters hold.
std::size_t traceBytes(const Trace4& t);
// The bytes an acquisition holds while it is measured: all four parameters at every point.
std::size_t acquisitionBytes(int points);

class Measurement {
 public:
  Measurement(std::shared_ptr<const DeviceModel> device, std::shared_ptr<const ErrorModel> errors,
              const MeasurementConfig& config);

  // How long vnasim takes for a sweep: the analyser's sweep time x the configured scale.
  double sweepDuration(const ChannelSettings& s) const { return config_.sweepTimeScale * sweepTime(s); }

  // INITiate in single-sweep mode: with the trigger source IMMediate the sweeps (SWEep:COUNt of
  // them) start now; otherwise they are armed and wait for a trigger. False, and nothing
  // changes, when sweeps are already armed or running.
  // startAt (>= now) delays the start, for channels swept one after another.
  bool initiate(const ChannelSettings& s, bool rfOn, double now, double startAt);
  // A trigger (*TRG, TRIGger:IMMediate): starts the armed sweeps, or in continuous mode with a
  // BUS or MANual source the next one. False when nothing waits for it.
  bool trigger(const ChannelSettings& s, bool rfOn, double now, double startAt);
  // Whether a trigger would start a sweep now.
  bool waitsForTrigger(const ChannelSettings& s, double now) const;
  // Ends running sweeps now, without a trace, and disarms; nothing when neither.
  void abort(double now);
  bool running(double now) const { return now < doneAt_; }
  bool armed() const { return armed_; }
  // An INITiate that has not completed: *OPC?, *OPC and *WAI wait for it.
  bool pending(double now) const { return armed_ || running(now); }
  double completesAt() const { return doneAt_; }
  // Counts sweep starts, arms and aborts, so that waiters elsewhere know to look again.
  std::uint64_t events() const { return events_; }
  // What the channel does now, for the OPERation condition: sweeping, or waiting for a trigger.
  enum class Activity { Idle, Sweeping, WaitingForTrigger };
  Activity activity(const ChannelSettings& s, double now) const;
  // Measures a calibration standard instead of the device: sweeps of the channel's stimulus (as
  // many as an average takes) from startAt, overlapped like INITiate. The held traces stay. Not
  // while the channel is running.
  Acquisition acquire(const ChannelSettings& s, Standard standard, bool rfOn, double startAt);
  // Whether an acquisition is complete and was not aborted.
  static bool acquired(const Acquisition& a, double now) { return now >= a.readyAt && !*a.aborted; }
  // AVERage:CLEar: the next sweep starts the average afresh. Sweeps completed before belong to
  // the old average: they are taken first, so that the count reads 0 until a new sweep ends.
  void clearAverage(const ChannelSettings& s, double now);

  // The raw traces, S11 S21 S12 S22: in single-sweep mode what the last sweeps left (taken
  // now if they no longer fit the settings); in continuous mode the latest, renewed each sweep
  // time. With averaging on, the running mean of the sweeps.
  const Trace4& rawTraces(const ChannelSettings& s, bool rfOn, double now);
  // Sweeps in the running average of the traces held (AVERage:COUNt:CURRent?).
  int averagedSweeps() const { return averaged_; }
  // Changes whenever the held traces do.
  std::uint64_t dataVersion() const { return dataVersion_; }
  const ErrorModel& errors() const { return *errors_; }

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
  static Plan planOf(const ChannelSettings& s, bool rfOn) { return {s.startHz, s.stopHz, s.points, s.logSweep, rfOn}; }
  void startSweep(const ChannelSettings& s, bool rfOn, double startAt);
  // The sweeps started last, complete now, into the held traces.
  void takeCompletedSweeps(int averageCount);
  // Measures `sweeps` sweeps of the plan into the held traces, averaged with averageCount.
  void take(const Plan& plan, long long sweeps, int averageCount, double now);

  // The raw reading of a device (null: the RF output is off) at each frequency, weighed into
  // what out holds (keep: the old values' weight), with noise of this size.
  void measureInto(Trace4& out, const DeviceModel* device, const std::vector<double>& frequencies, bool linear,
                   double keep, double sigma);

  std::shared_ptr<const DeviceModel> device_;
  std::shared_ptr<const ErrorModel> errors_;
  MeasurementConfig config_;
  double noiseSigma_;
  std::mt19937_64 rng_;
  double doneAt_ = 0;
  bool armed_ = false;
  std::uint64_t events_ = 0;
  Plan sweeping_;             // the plan of the sweeps started last
  int sweepingCount_ = 1;     // and how many there are
  bool pendingTake_ = false;  // those sweeps complete into the held traces
  Plan held_;                 // of the traces held; no points before the first sweep
  double heldAt_ = 0;
  int averaged_ = 0;  // sweeps in the held average, up to the averaging count
  std::uint64_t dataVersion_ = 0;
  std::shared_ptr<bool> acquiring_;  // the acquisition running last: an ABORt marks it
  Trace4 traces_;
};

// A trace as a data query sends it, from the channel's traces (S11 S21 S12 S22): SDATA as real
// and imaginary part per point, FDATA in the trace's display format. The values only (no data
// format).
DataReply traceData(const ChannelSettings& s, const Trace& selected, const Trace4& traces, bool formatted);

}  // namespace sim
