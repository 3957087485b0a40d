#pragma once
// Gives a fuzz input to a VISA session (or the VISA library's VXI-11 client) as the bytes its peer
// sent, followed by the peer closing.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "socket_session.h"
#include "visa.h"

// A connected socket pair: what one end receives is data, then the other end's close. The other
// end is returned for the caller to close; -1 on failure.
inline int socketWithBytes(const std::uint8_t* data, size_t size, int& peer) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return -1;
  int big = 1 << 20;
  setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
  setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
  size_t done = 0;
  while (done < size) {
    ssize_t n = send(fds[1], data + done, size - done, MSG_NOSIGNAL);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  shutdown(fds[1], SHUT_WR);  // what is not there now never comes: reads end instead of timing out
  peer = fds[1];
  return fds[0];
}

struct SessionFromBytes {
  ViSession rm = VI_NULL;
  ViSession vi = VI_NULL;
  bool ok = false;

  SessionFromBytes(const std::uint8_t* data, size_t size) {
    int peer = -1;
    int fd = socketWithBytes(data, size, peer);
    if (fd < 0) return;
    close(peer);
    viOpenDefaultRM(&rm);
    ok = visa::openSessionOnSocket(rm, fd, &vi) == VI_SUCCESS;
    if (!ok) close(fd);
    viSetAttribute(vi, VI_ATTR_TMO_VALUE, 10);
  }
  ~SessionFromBytes() { viClose(rm); }
};
