#pragma once
// Trace data as the analyser sends it: IEEE 488.2 definite-length blocks of REAL,64 or REAL,32
// values in either byte order, or ASCII text.
#include <string>
#include <vector>

namespace sim {

enum class DataFormat { Ascii, Real32, Real64 };

// The payload only: packed binary values, or comma-separated text.
std::string encodeValues(const std::vector<double>& values, DataFormat format, bool swapped);

// A whole reply: "#", the digit count, the byte count, the payload and LF; ASCII is sent as a
// plain line.
std::string encodeReply(const std::vector<double>& values, DataFormat format, bool swapped);

std::string wrapDefiniteBlock(const std::string& payload);

}  // namespace sim
