#pragma once
// Gives a fuzz input to a VISA session as the bytes its peer sent, followed by the peer closing.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "socket_session.h"
#include "visa.h"

struct SessionFromBytes {
  ViSession rm = VI_NULL;
  ViSession vi = VI_NULL;
  bool ok = false;

  SessionFromBytes(const std::uint8_t* data, size_t size) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
    int big = 1 << 20;
    setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    size_t done = 0;
    while (done < size) {
      ssize_t n = send(fds[1], data + done, size - done, MSG_NOSIGNAL);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(fds[1]);  // what is not there now never comes: reads end instead of timing out
    viOpenDefaultRM(&rm);
    ok = visa::openSessionOnSocket(rm, fds[0], &vi) == VI_SUCCESS;
    if (!ok) close(fds[0]);
    viSetAttribute(vi, VI_ATTR_TMO_VALUE, 10);
  }
  ~SessionFromBytes() { viClose(rm); }
};
