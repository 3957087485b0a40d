#pragma once
// A channel: its settings, the measurement that sweeps them and the calibration being collected.
// Channels share the device under test and the analyser's error model, and nothing else; each
// sweeps, averages, holds and corrects its traces on its own.
#include <memory>

#include "calibration/error_model.h"
#include "channel/calibration_collection.h"
#include "channel/channel_settings.h"
#include "channel/measurement.h"

namespace sim {

// Whether the channel's traces are corrected: correction is on, and its calibration is the
// factory one or one made for the stimulus it has now. A user calibration of another stimulus
// is set aside (kept, but not applied) until the stimulus is back.
bool correctionApplies(const ChannelSettings& s);
bool calibrationSetAside(const ChannelSettings& s);
// The terms of the channel's active calibration at each of its points: the user calibration's,
// or the analyser's own (factory) terms at its frequencies.
std::vector<ErrorTerms> activeTerms(const ChannelSettings& s, const ErrorModel& errors);

// The bytes a channel holds at this many points with this many traces: its settings, its traces
// (names of up to 64 characters), the raw traces it measures and their corrected copy. Counted
// from the settings, so that a change is admitted before the data grows.
std::size_t channelBytes(int points, std::size_t traces);

struct Channel {
  Channel(ChannelSettings s, std::shared_ptr<const DeviceModel> device, std::shared_ptr<const ErrorModel> errors,
          const MeasurementConfig& config)
      : settings(std::move(s)), meas(std::move(device), std::move(errors), config) {}

  // The traces as the channel shows them, S11 S21 S12 S22: the raw measurement corrected with the
  // active calibration while correction applies. With the RF output off they show the receivers'
  // noise, uncorrected: there is no stimulus to correct.
  const Trace4& traces(bool rfOn, double now);

  ChannelSettings settings;
  Measurement meas;
  CalibrationCollection collection;
  MemoryCharge memory;  // channelBytes of its settings

 private:
  // The corrected traces of the raw data last corrected, and what they were corrected with.
  struct Corrected {
    std::uint64_t dataVersion = ~std::uint64_t{0};
    CalibrationRef calibration;
    Trace4 traces;
  } corrected_;
};

// A trace of the channel as a data query sends it (see traceData).
DataReply readTrace(Channel& ch, const Trace& trace, bool rfOn, bool formatted, double now);

}  // namespace sim
