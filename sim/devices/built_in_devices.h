#pragma once
// The built-in devices under test. The one-port loads sit behind a short lossy 50-ohm line on
// port 1; the two-port devices are that line alone, matched at both ends, and a band-pass filter.
// Their S-parameters follow from circuit theory, so they are passive and reciprocal, and the
// traces look like real measurements. The calibration kit's ideal standards are devices too.
#include <memory>
#include <span>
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

// For --help and the manual: the devices --dut takes and their physics, in groups under a lead-in.
// Texts are wrapped as --help prints them ('\n' between lines); a row without a name is a note on
// the row above.
struct DeviceHelpRow {
  const char* name;
  const char* text;
};
struct DeviceHelpGroup {
  const char* leadIn;  // empty: none
  std::span<const DeviceHelpRow> rows;
};
std::span<const DeviceHelpGroup> builtInDevicesHelp();

}  // namespace sim
