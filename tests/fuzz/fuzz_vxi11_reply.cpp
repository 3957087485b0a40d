// The VISA library's VXI-11 client given a fuzz input as everything the device sent on the core
// channel, then the device closing: record marking, reply headers and each call's results.
#include <cstddef>
#include <cstdint>

#include "session_from_bytes.h"
#include "vxi11_client.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  int peer = -1;
  int fd = socketWithBytes(data, size, peer);
  if (fd < 0) return 0;
  visa::Vxi11Link link;
  link.core = fd;
  link.lid = 1;
  link.maxRecvSize = 16;
  link.replies.emplace(1u << 20);
  const visa::Deadline deadline = visa::Deadline::after(50);
  unsigned char buf[4096];
  size_t got = 0;
  visa::ReadEnd how;
  visa::vxi11Read(link, buf, sizeof buf, '\n', deadline, got, how);
  if (got > sizeof buf) __builtin_trap();
  std::uint8_t stb = 0;
  visa::vxi11ReadStb(link, deadline, stb);
  const unsigned char message[40] = "SENS:FREQ:STAR 1GHz;STOP 2GHz;*OPC?";
  size_t sent = 0;
  visa::vxi11Write(link, message, sizeof message, true, deadline, sent);
  if (sent > sizeof message) __builtin_trap();
  visa::vxi11Lock(link, true, deadline);
  visa::vxi11Clear(link, deadline);
  close(fd);
  close(peer);
  return 0;
}
