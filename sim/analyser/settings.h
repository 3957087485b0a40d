#pragma once
// The analyser's settings: what *RST sets and the commands change. Plain data; the rules that
// couple the values live in the command handlers.
#include <string>
#include <vector>

#include "devices/device_model.h"
#include "scpi/block_encoding.h"

namespace sim {

// How a trace's formatted data (FDATA) shows its S-parameter; each trace keeps its own.
enum class DisplayFormat { LogMagnitude, LinearMagnitude, Phase, UnwrappedPhase, Real, Imaginary, Swr, Smith, Polar,
                           GroupDelay };

struct Trace {
  std::string name;
  SParameter parameter = kS11;
  DisplayFormat format = DisplayFormat::LogMagnitude;
};

// Where the trigger that starts an armed sweep comes from. BUS: *TRG or TRIGger:IMMediate;
// MANual: the same (a front-panel key, which a remote script presses with those too);
// EXTernal: the trigger input, which vnasim does not have, so an armed sweep waits until ABORt.
enum class TriggerSource { Immediate, Bus, Manual, External };

// Traces defined at once, as analysers bound them: enough for any measurement set-up, and a
// catalogue that stays small (names are at most 64 characters).
constexpr size_t kMaxTraces = 256;

struct Settings {
  double startHz = 0, stopHz = 0;
  int points = 0;
  double ifBandwidthHz = 0;
  double powerDbm = 0;
  bool continuous = true;
  bool logSweep = false;
  TriggerSource trigger = TriggerSource::Immediate;
  bool sweepTimeAuto = true;  // the shortest time points and IF bandwidth allow
  double sweepTimeS = 0;      // the time asked for with AUTO off; never below that shortest
  bool rfOn = true;           // OUTPut:STATe
  bool displayOn = true;      // DISPlay:ENABle: kept, and shown nowhere
  bool averaging = false;
  int averageCount = 0;
  int sweepCount = 0;  // sweeps of one INITiate
  DataFormat format = DataFormat::Ascii;
  bool swapped = true;  // least significant byte first
  std::vector<Trace> traces;  // at most kMaxTraces
  std::string selected;

  void reset();  // the *RST state
  // The selected trace; null when none is.
  const Trace* selectedTrace() const;
  Trace* selectedTrace();
  // What one averaging step weighs: 1 with averaging off.
  int effectiveAverageCount() const { return averaging ? averageCount : 1; }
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

}  // namespace sim
