#pragma once
// vnasim's calibration files (MMEMory:STORe:CORRection and :LOAD:CORRection): one calibration,
// binary, every number little-endian whatever the machine, so that its terms read back bit for
// bit. The layout, version 1:
//   offset  size
//   0       8     "VNASIMCF"
//   8       4     version (1)
//   12      1     method: 0 REFL, 1 FOP, 2 TOSM
//   13      1     port of a one-port method (1 or 2; 1 for TOSM)
//   14      1     sweep: 0 linear, 1 logarithmic
//   15      1     0
//   16      8     start frequency, Hz (IEEE double)
//   24      8     stop frequency, Hz
//   32      4     points
//   36      192   per point: the 12 terms (directivity, source match, reflection tracking, load
//                 match, transmission tracking, isolation; each of port 1 then port 2), each re
//                 then im as IEEE doubles
//   end-4   4     CRC-32 (IEEE 802.3) of every byte before it
// A two-port calibration of 100,001 points is 19,200,232 bytes.
#include <cstdint>
#include <string>
#include <string_view>

#include "calibration/calibration.h"
#include "scpi/result.h"

namespace sim {

constexpr std::string_view kCalibrationFileMagic = "VNASIMCF";
constexpr std::uint32_t kCalibrationFileVersion = 1;
constexpr std::uint64_t kCalibrationFileHeaderBytes = 36;
constexpr std::uint64_t kCalibrationFileBytesPerPoint = 12 * 2 * 8;

// The size of the file of a calibration of this many points.
constexpr std::uint64_t calibrationFileBytes(std::uint64_t points) {
  return kCalibrationFileHeaderBytes + points * kCalibrationFileBytesPerPoint + 4;
}

std::string writeCalibrationFile(const Calibration& cal);
// -250 saying what is wrong with a file that is not a whole, undamaged calibration file of a
// version this vnasim reads, or that holds values no calibration may have (a stimulus out of
// bounds, a term not finite).
Result<Calibration> readCalibrationFile(std::string_view in);

}  // namespace sim
