// The VISA library's VXI-11 client given a fuzz input as everything the device sent on the core
// channel, then the device closing: record marking, reply headers and each call's results.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "vxi11_client.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
  int big = 1 << 20;
  setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
  setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
  size_t done = 0;
  while (done < size) {
    ssize_t n = send(fds[1], data + done, size - done, MSG_NOSIGNAL);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  shutdown(fds[1], SHUT_WR);  // what is not there now never comes

  visa::Vxi11Link link;
  link.core = fds[0];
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
  close(fds[0]);
  close(fds[1]);
  return 0;
}
