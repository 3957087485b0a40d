#include "vxi11_transport.h"

#include "socket_transport.h"

namespace visa {
namespace {

// How long a VXI-11 link may take to be made: the portmapper, the connection and create_link.
constexpr std::uint32_t kLinkTimeoutMs = 5000;

}  // namespace

ViStatus Vxi11Transport::connect(const Resource& rsrc, bool lockDevice, std::uint32_t lockTimeoutMs) {
  std::uint32_t wait = lockDevice ? lockTimeoutMs : 0;
  Deadline deadline =
      Deadline::after(wait > Deadline::kInfinite - kLinkTimeoutMs ? Deadline::kInfinite : wait + kLinkTimeoutMs);
  return vxi11Open(rsrc, lockDevice, wait, deadline, link_);
}

ViStatus Vxi11Transport::write(const unsigned char* data, std::size_t len, bool end, const Deadline& deadline,
                               std::size_t& sent) {
  sent = 0;
  if (ViStatus st = health_.before(true); st != VI_SUCCESS) return st;
  return health_.after(vxi11Write(link_, data, len, end, deadline, sent));
}

ViStatus Vxi11Transport::read(unsigned char* buf, std::size_t len, int termChar, Deadline& deadline, std::size_t& got,
                              ReadEnd& how) {
  got = 0;
  how = ReadEnd{};
  if (ViStatus st = health_.before(true); st != VI_SUCCESS) return st;
  // A device may answer every device_read at once with nothing, or stream without END: the
  // operation's deadline ends the loop of reads, whatever each read brought.
  if (!deadline.allowsReceive()) return VI_ERROR_TMO;
  return health_.after(vxi11Read(link_, buf, len, termChar, deadline, got, how));
}

ViStatus Vxi11Transport::readStatusByte(const Deadline& deadline, ViUInt16& stb) {
  if (ViStatus st = health_.before(false); st != VI_SUCCESS) return st;
  std::uint8_t value = 0;
  ViStatus st = health_.after(vxi11ReadStb(link_, deadline, value));
  if (st == VI_SUCCESS) stb = value;
  return st;
}

ViStatus Vxi11Transport::clear(const Deadline& deadline) {
  if (ViStatus st = health_.before(false); st != VI_SUCCESS) return st;
  return health_.after(vxi11Clear(link_, deadline));
}

ViStatus Vxi11Transport::trigger(const Deadline& deadline) {
  if (ViStatus st = health_.before(false); st != VI_SUCCESS) return st;
  return health_.after(vxi11Trigger(link_, deadline));
}

ViStatus Vxi11Transport::lockDevice(const Deadline& deadline) {
  if (ViStatus st = health_.before(false); st != VI_SUCCESS) return st;
  return health_.after(vxi11Lock(link_, true, deadline));
}

ViStatus Vxi11Transport::unlockDevice(const Deadline& deadline) {
  if (ViStatus st = health_.before(false); st != VI_SUCCESS) return st;
  return health_.after(vxi11Unlock(link_, deadline));
}

ViStatus Vxi11Transport::remoteLocal(ViUInt16 mode, const Deadline& deadline) {
  if (ViStatus st = health_.before(false); st != VI_SUCCESS) return st;
  // VXI-11 has remote and local only: a request for local lockout is still a request for remote.
  // Modes 1, 3, 4 and 5 assert REN (remote); 0, 2 and 6 deassert it or go to local.
  const bool remote = mode == 1 || mode == 3 || mode == 4 || mode == 5;
  return health_.after(vxi11RemoteLocal(link_, remote, deadline));
}

void Vxi11Transport::cancel() {
  health_.cancel();
  net::shutdownBoth(link_.core);
}

void Vxi11Transport::close() { vxi11Close(link_); }

bool Vxi11Transport::setNoDelay(bool on) { return net::setNoDelay(link_.core, on); }
bool Vxi11Transport::setKeepAlive(bool on) { return visa::setKeepAlive(link_.core, on); }
std::string Vxi11Transport::peerAddress() const { return net::peerAddress(link_.core); }

}  // namespace visa
