/*
 * Moves bytes over one TCP socket and has health_ judge each transfer: before() may refuse it, and
 * after() turns the socket call's status into the one returned. A write that sent something leaves
 * a mark in justWrote_, which the next read that gets past health_ uses up.
 */
#include "raw_socket_transport.h"

#include "socket_transport.h"

namespace visa {

ViStatus RawSocketTransport::connect(const Resource& rsrc, bool, std::uint32_t) { return connectSocket(rsrc, socket_); }

ViStatus RawSocketTransport::write(const unsigned char* data, std::size_t len, bool, const Deadline& deadline,
                                   std::size_t& sent) {
  sent = 0;
  if (ViStatus st = health_.before(true); st != VI_SUCCESS) return st;
  ViStatus st = health_.after(sendAll(socket_, data, len, deadline, &sent));
  justWrote_ = sent > 0;
  return st;
}

ViStatus RawSocketTransport::read(unsigned char* buf, std::size_t len, int, Deadline& deadline, std::size_t& got,
                                  ReadEnd& how) {
  got = 0;
  how = ReadEnd{};
  if (ViStatus st = health_.before(false); st != VI_SUCCESS) return st;
  // Copied and cleared before receiving, so only the first read after a write passes replyWait_;
  // later reads of the same reply pass null.
  const bool justAsked = justWrote_;
  justWrote_ = false;
  return health_.after(receiveSome(socket_, buf, len, deadline, got, justAsked ? &replyWait_ : nullptr));
}

void RawSocketTransport::discardArrived() {
  unsigned char sink[4096];
  for (;;) {
    Deadline now = Deadline::after(0);
    std::size_t got = 0;
    ViStatus st = receiveSome(socket_, sink, sizeof sink, now, got);
    if (st != VI_SUCCESS || got == 0) {
      // With no time to wait, a timeout just means nothing is left, so health_ is told of success.
      health_.after(st == VI_ERROR_TMO ? VI_SUCCESS : st);
      return;
    }
  }
}

void RawSocketTransport::cancel() {
  health_.cancel();
  net::shutdownBoth(socket_);
}

void RawSocketTransport::close() {
  net::closeSocket(socket_);
  // The destructor calls close() again, which must not see the old handle.
  socket_ = net::kNoSocket;
}

bool RawSocketTransport::setNoDelay(bool on) { return net::setNoDelay(socket_, on); }
bool RawSocketTransport::setKeepAlive(bool on) { return visa::setKeepAlive(socket_, on); }
std::string RawSocketTransport::peerAddress() const { return net::peerAddress(socket_); }

}  // namespace visa
