#pragma once
// The simulated analyser: one instrument state, shared by all connections, driven by SCPI lines.
#include <string>
#include <vector>

#include "block_encoding.h"
#include "conversation.h"
#include "dut_model.h"
#include "error_queue.h"
#include "faults.h"

namespace sim {

struct Trace {
  std::string name;
  std::string parameter;  // S11, S21, S12 or S22
};

struct InstrumentState {
  double startHz = 0, stopHz = 0;
  int points = 0;
  double ifBandwidthHz = 0;
  double powerDbm = 0;
  bool continuous = true;
  bool logSweep = false;
  DataFormat format = DataFormat::Ascii;
  bool swapped = true;  // least significant byte first
  std::vector<Trace> traces;
  std::string selected;
  double sweepDoneAt = 0;  // when the running sweep completes
  bool opcArmed = false;   // *OPC sets the ESR's OPC bit when the sweep completes
  int esr = 0;
  ErrorQueue errors;

  void reset();
  void raise(int code, const std::string& detail = {});
};

struct SimConfig {
  double sweepTimeScale = 1.0;
  LoadKind load = LoadKind::SeriesRlc;
  double noiseDb = 0;
  unsigned long long seed = 1;
  ActiveFault fault;
};

// Instrument limits.
constexpr double kMinFrequencyHz = 100e3;
constexpr double kMaxFrequencyHz = 20e9;
constexpr int kMinPoints = 2;
constexpr int kMaxPoints = 100001;
constexpr double kMinPowerDbm = -80;
constexpr double kMaxPowerDbm = 20;

class Instrument {
 public:
  explicit Instrument(const SimConfig& config);

  // Queues a line received on a connection (without its LF; a CR before it is dropped).
  void receiveLine(Conversation& conv, std::string line);
  // Executes queued work until it is done or must wait; returns when to call again
  // (infinity: only when new input arrives).
  double run(Conversation& conv, double now);

  // One line run to completion, for tests: the replies, as sent.
  std::string execute(const std::string& line, double now = 0);

  InstrumentState& state() { return state_; }
  const SimConfig& config() const { return config_; }
  double sweepDuration() const;
  DataReply traceData(bool formatted);

 private:
  InstrumentState state_;
  SimConfig config_;
  DutModel dut_;
  Conversation scratch_;
};

}  // namespace sim
