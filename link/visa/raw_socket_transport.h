#pragma once
// A SOCKET resource: bytes on one TCP connection, no END and no device calls.
#include <memory>

#include "connection_health.h"
#include "net.h"
#include "socket_transport.h"
#include "transport.h"

namespace visa {

class RawSocketTransport final : public Transport {
 public:
  RawSocketTransport() = default;
  // A connection made elsewhere, owned from now on.
  explicit RawSocketTransport(net::Socket connected) : socket_(connected) {}
  ~RawSocketTransport() override { close(); }

  ViStatus connect(const Resource& rsrc, bool lockDevice, std::uint32_t lockTimeoutMs) override;
  ViStatus write(const unsigned char* data, std::size_t len, bool end, const Deadline& deadline,
                 std::size_t& sent) override;
  ViStatus read(unsigned char* buf, std::size_t len, int termChar, Deadline& deadline, std::size_t& got,
                ReadEnd& how) override;
  bool endsReadsItself() const override { return false; }
  bool marksEnd() const override { return false; }
  void discardArrived() override;
  ViStatus readStatusByte(const Deadline&, ViUInt16&) override { return VI_ERROR_NSUP_OPER; }
  ViStatus clear(const Deadline&) override { return VI_ERROR_NSUP_OPER; }
  ViStatus trigger(const Deadline&) override { return VI_ERROR_NSUP_OPER; }
  ViStatus lockDevice(const Deadline&) override { return VI_SUCCESS; }
  ViStatus unlockDevice(const Deadline&) override { return VI_SUCCESS; }
  ViStatus remoteLocal(ViUInt16, const Deadline&) override { return VI_ERROR_NSUP_OPER; }
  void setEventSink(EventSink*) override {}
  void cancel() override;
  void close() override;
  bool setNoDelay(bool on) override;
  bool setKeepAlive(bool on) override;
  std::string peerAddress() const override;

 private:
  net::Socket socket_ = net::kNoSocket;
  ConnectionHealth health_;
  bool justWrote_ = false;  // the next read waits for the answer before it receives
  ReplyWait replyWait_;
};

}  // namespace visa
