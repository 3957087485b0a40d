#pragma once
// Trace data as the analyser sends it: IEEE 488.2 definite-length blocks of REAL,64 or REAL,32
// values in either byte order, or ASCII text.
#include <string>
#include <string_view>
#include <vector>

#include "scpi/result.h"

namespace sim {

enum class DataFormat { Ascii, Real32, Real64 };

// The payload only: packed binary values, or comma-separated text.
std::string encodeValues(const std::vector<double>& values, DataFormat format, bool swapped);

// A whole reply: "#", the digit count, the byte count, the payload and LF; ASCII is sent as a
// plain line.
std::string encodeReply(const std::vector<double>& values, DataFormat format, bool swapped);

// A data query's values and how they are to be sent.
struct DataReply {
  std::vector<double> values;
  int valuesPerPoint = 2;
  DataFormat format = DataFormat::Real64;
  bool swapped = true;
};

// The payload of a block a client sent: REAL,32 values (format Real32) or REAL,64 ones (any other
// format), in either byte order. -222 when the bytes are not a whole number of values.
Result<std::vector<double>> decodeValues(std::string_view bytes, DataFormat format, bool swapped);

// The header of a definite-length block of n bytes: "#", the digit count, the byte count.
std::string blockHeader(size_t n);

// The reply as one response message unit (no terminator): a definite-length block, or ASCII text.
std::string encodeUnit(const DataReply& d);
// Roughly how many bytes that unit takes, without making it.
size_t estimatedUnitBytes(size_t values, DataFormat format);

}  // namespace sim
