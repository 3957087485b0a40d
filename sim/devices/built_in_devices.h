#pragma once
// The built-in devices under test. The one-port loads sit behind a short lossy 50-ohm line on
// port 1; the two-port devices are that line alone, matched at both ends, and a band-pass filter.
// Their S-parameters follow from circuit theory, so they are passive and reciprocal, and the
// traces look like real measurements. The calibration kit's ideal standards are devices too.
#include <memory>
#include <string_view>

#include "devices/device_model.h"

namespace sim {

enum class DeviceKind {
  SeriesRlc,
  ParallelRlc,
  Open,
  Short,
  Match,
  Through,
  BandPass,
  StdOpen,
  StdShort,
  StdMatch,
  StdThrough
};

bool parseDeviceKind(std::string_view name, DeviceKind& kind);
std::shared_ptr<const DeviceModel> makeBuiltInDevice(DeviceKind kind);

// For --help: the devices and their physics.
const char* builtInDevicesHelp();

}  // namespace sim
