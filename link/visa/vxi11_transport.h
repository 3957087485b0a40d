#pragma once
// An INSTR resource over VXI-11: a link on the device's core channel (vxi11_client.h), each
// operation one or more calls on it.

#include "connection_health.h"
#include "transport.h"
#include "vxi11_client.h"

namespace visa {

class Vxi11Transport final : public Transport {
 public:
  ~Vxi11Transport() override { close(); }

  ViStatus connect(const Resource& rsrc, bool lockDevice, std::uint32_t lockTimeoutMs) override;
  ViStatus write(const unsigned char* data, std::size_t len, bool end, const Deadline& deadline,
                 std::size_t& sent) override;
  ViStatus read(unsigned char* buf, std::size_t len, int termChar, Deadline& deadline, std::size_t& got,
                ReadEnd& how) override;
  bool endsReadsItself() const override { return true; }
  bool marksEnd() const override { return true; }
  void discardArrived() override {}  // a device sends nothing it was not asked for
  ViStatus readStatusByte(const Deadline& deadline, ViUInt16& stb) override;
  ViStatus clear(const Deadline& deadline) override;
  ViStatus trigger(const Deadline& deadline) override;
  ViStatus lockDevice(const Deadline& deadline) override;
  ViStatus unlockDevice(const Deadline& deadline) override;
  ViStatus remoteLocal(ViUInt16 mode, const Deadline& deadline) override;
  void setEventSink(EventSink*) override {}
  void cancel() override;
  void close() override;
  bool setNoDelay(bool on) override;
  bool setKeepAlive(bool on) override;
  std::string peerAddress() const override;

 private:
  Vxi11Link link_;
  ConnectionHealth health_;
};

}  // namespace visa
