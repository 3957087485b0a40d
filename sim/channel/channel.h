#pragma once
// A channel: its settings and the measurement that sweeps them. Channels share the device under
// test and nothing else; each sweeps, averages and holds its traces on its own.
#include <memory>

#include "channel/channel_settings.h"
#include "channel/measurement.h"

namespace sim {

struct Channel {
  Channel(ChannelSettings s, std::shared_ptr<const DeviceModel> device, const MeasurementConfig& config)
      : settings(std::move(s)), meas(std::move(device), config) {}

  ChannelSettings settings;
  Measurement meas;
};

}  // namespace sim
