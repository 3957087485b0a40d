#pragma once
// The arguments of the VXI-11 core procedures as the core channel takes them, read from their
// wire structures, and the results of a call that fails, in each procedure's own reply shape.
#include <cstddef>
#include <cstdint>
#include <string>
#include "rpc/vxi11_protocol.h"

namespace sim::vxi11 {

// The protocol's numbers, shared with the VISA library's client.
using namespace ::vxi11;

// The largest device_write a link accepts (a longer message comes in several writes), and with
// it the largest record the core channel reads.
constexpr std::uint32_t kMaxRecvSize = 64 * 1024;
constexpr std::size_t kMaxCoreRecordBytes = kMaxRecvSize + 1024;

// Any core procedure's arguments; each procedure fills the fields it has.
struct Args {
  std::int32_t lid = 0;
  std::int32_t clientId = 0;
  bool lockDevice = false;
  std::uint32_t flags = 0;
  std::uint32_t lockTimeoutMs = 0;
  std::uint32_t ioTimeoutMs = 0;
  std::uint32_t requestSize = 0;
  char termChar = 0;
  std::string data;  // device_write's bytes; create_link's device name
};

enum class Decoded { Ok, UnknownProcedure, Garbage };

// Reads the procedure's arguments; Garbage when they are cut short, out of bounds or followed by
// more bytes.
Decoded decode(std::uint32_t procedure, const std::string& bytes, Args& a);

// The XDR results of a failed call: the error, then the procedure's other results empty.
std::string errorResults(std::uint32_t procedure, std::int32_t error, std::uint16_t abortPort);

}  // namespace sim::vxi11
