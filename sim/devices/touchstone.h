#pragma once
// Touchstone v1 files (.s1p, .s2p): a measured device's S-parameters over frequency, replayed as
// the device under test.
#include <complex>
#include <string>
#include <string_view>
#include <vector>

#include "devices/device_model.h"
#include "scpi/result.h"

namespace sim {

struct TouchstonePoint {
  double frequencyHz;
  SMatrix s;  // of a 1-port file: its S11, with port 2 open (onePort)
};

// Parses the text of a file with the given number of ports (1 or 2). A malformed file is -250,
// with "LINE: what is wrong".
Result<std::vector<TouchstonePoint>> parseTouchstone(std::string_view text, int ports);

// Reads a file; its ports come from the name's extension (.s1p or .s2p, any case). A failure says
// "PATH:LINE: what is wrong" (or "PATH: ...").
Result<std::vector<TouchstonePoint>> loadTouchstone(const std::string& path);

// The file's device: linear in real and imaginary part between its points, and the first or last
// point's value outside its range (as an analyser shows a calibrated device beyond the data it
// has: the nearest measured value, not zero or an extrapolated trend).
class TouchstoneDevice : public DeviceModel {
 public:
  explicit TouchstoneDevice(std::vector<TouchstonePoint> points) : points_(std::move(points)) {}
  SMatrix sParameters(double frequencyHz) const override;

 private:
  std::vector<TouchstonePoint> points_;  // at least one, frequencies strictly rising
};

}  // namespace sim
