#pragma once
// One channel's settings: its stimulus (frequencies, points, sweep type), receiver (IF bandwidth,
// averaging), source power, trigger and sweep settings, its traces with their markers, and its
// error correction with the calibration it uses. What
// *RST sets for a new channel and the channel-numbered commands change. Plain data; the rules
// that couple the values live in the command handlers.
#include <array>
#include <string>
#include <vector>

#include "calibration/calibration.h"
#include "devices/device_model.h"

namespace sim {

// How a trace's formatted data (FDATA) shows its S-parameter; each trace keeps its own.
enum class DisplayFormat {
  LogMagnitude,
  LinearMagnitude,
  Phase,
  UnwrappedPhase,
  Real,
  Imaginary,
  Swr,
  Smith,
  Polar,
  GroupDelay
};

// A marker on a trace: a stimulus value whose response is read in the trace's display format.
struct Marker {
  bool on = false;
  double xHz = 0;           // where it stands; placed at the sweep's centre when first switched on
  bool placed = false;      // xHz has been set (by a command or a search)
  double target = 0;        // TARGet searches look for this value, in the display format's unit
  double bandwidthDb = 3;   // BFILter searches: the drop from the maximum that bounds the band
  bool bandFilter = false;  // the last search was BFILter: BWIDth:DATA? reads the band anew
  bool operator==(const Marker&) const = default;
};

constexpr int kMarkersPerTrace = 10;

struct Trace {
  std::string name;
  SParameter parameter = kS11;
  DisplayFormat format = DisplayFormat::LogMagnitude;
  std::array<Marker, kMarkersPerTrace> markers{};
  bool operator==(const Trace&) const = default;
};

// Where the trigger that starts an armed sweep comes from. BUS: *TRG or TRIGger:IMMediate;
// MANual: the same (a front-panel key, which a remote script presses with those too);
// EXTernal: the trigger input, which vnasim does not have, so an armed sweep waits until ABORt.
enum class TriggerSource { Immediate, Bus, Manual, External };
// The short form a query answers and a state file holds: IMM, BUS, MAN, EXT.
const char* triggerSourceName(TriggerSource s);

// Traces defined at once over all channels, as analysers bound them: enough for any measurement
// set-up, and a catalogue that stays small (names are at most 64 characters).
constexpr size_t kMaxTraces = 256;

struct ChannelSettings {
  int number = 1;
  std::string name;  // "Ch<n>" until CONFigure:CHANnel<n>:NAME changes it
  double startHz = 0, stopHz = 0;
  int points = 0;
  double ifBandwidthHz = 0;
  double powerDbm = 0;
  bool continuous = true;
  bool logSweep = false;
  TriggerSource trigger = TriggerSource::Immediate;
  bool sweepTimeAuto = true;  // the shortest time points and IF bandwidth allow
  double sweepTimeS = 0;      // the time asked for with AUTO off; never below that shortest
  bool averaging = false;
  int averageCount = 0;
  int sweepCount = 0;  // sweeps of one INITiate
  std::vector<Trace> traces;
  std::string selected;
  bool correction = true;      // SENSe:CORRection:STATe as set
  CalibrationRef calibration;  // the user calibration; none: the analyser's factory calibration

  // The state of a new channel n (channel 1 also holds Trc1, S11, after *RST).
  static ChannelSettings fresh(int n);
  // The selected trace; null when none is.
  const Trace* selectedTrace() const;
  Trace* selectedTrace();
  const Trace* findTrace(const std::string& traceName) const;
  // What one averaging step weighs: 1 with averaging off.
  int effectiveAverageCount() const { return averaging ? averageCount : 1; }
  bool operator==(const ChannelSettings&) const = default;
};

// A numeric setting's range and *RST value; MINimum, MAXimum and DEFault name them.
struct NumericRange {
  double min, max, def;
};

constexpr NumericRange kFrequencyRange{100e3, 20e9, 0};  // start and stop have their own defaults
constexpr double kDefaultStartHz = 100e3;
constexpr double kDefaultStopHz = 20e9;
constexpr NumericRange kPointsRange{2, 100001, 201};
constexpr NumericRange kBandwidthRange{10, 1e6, 1e4};
constexpr NumericRange kPowerRange{-80, 20, 0};
constexpr double kMaxSweepTimeS = 86400;
constexpr NumericRange kAverageCountRange{1, 10000, 16};
constexpr NumericRange kSweepCountRange{1, 10000, 1};
constexpr NumericRange kMarkerBandwidthRange{0.01, 200, 3};

}  // namespace sim
