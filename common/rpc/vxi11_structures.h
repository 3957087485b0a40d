#pragma once
// VXI-11's call arguments and results as XDR carries them. Each structure names its fields once,
// in the protocol's order, and that one list both encodes and decodes it (as XDR's own routines
// serve both directions): the VISA library's client writes with it what vnasim's server reads,
// and the other way round, so the two cannot disagree on a field.
//
// The protocol's char and unsigned short travel as whole words; an unsigned short above 65535
// fails the reader, of a char only the low byte counts (a sender whose char is signed writes 0x80
// and above sign-extended). Variable-length fields are bounded when read: by the protocol or by
// a bound of ours for the name and handle, by the caller's maxData for the bytes of a message.
// Every field has an initializer, so that a designated initializer may leave out any of them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "rpc/xdr.h"

namespace vxi11 {

// The longest device name create_link takes ("inst0", "gpib0,5"): ours, the protocol has none.
constexpr std::size_t kMaxDeviceNameBytes = 256;
// device_enable_srq's handle, bounded by the protocol.
constexpr std::size_t kMaxSrqHandleBytes = 40;

// Device_Link alone: the arguments of destroy_link, device_unlock and the abort channel's
// device_abort.
struct DeviceLink {
  std::int32_t lid = 0;
  template <typename S, typename Xdr>
  static void fields(S& s, Xdr& x) {
    x(s.lid);
  }
};

// Device_Error: the results of the procedures that return nothing else.
struct DeviceError {
  std::int32_t error = 0;  // a DeviceErrorCode
  template <typename S, typename Xdr>
  static void fields(S& s, Xdr& x) {
    x(s.error);
  }
};

struct CreateLinkParms {
  std::int32_t clientId = 0;
  bool lockDevice = false;
  std::uint32_t lockTimeoutMs = 0;
  std::string device{};
  template <typename S, typename Xdr>
  static void fields(S& s, Xdr& x) {
    x(s.clientId, s.lockDevice, s.lockTimeoutMs);
    x.opaque(s.device, kMaxDeviceNameBytes);
  }
};

struct CreateLinkResp {
  std::int32_t error = 0;
  std::int32_t lid = 0;
  std::uint16_t abortPort = 0;
  std::uint32_t maxRecvSize = 0;
  template <typename S, typename Xdr>
  static void fields(S& s, Xdr& x) {
    x(s.error, s.lid, s.abortPort, s.maxRecvSize);
  }
};

struct DeviceWriteParms {
  std::int32_t lid = 0;
  std::uint32_t ioTimeoutMs = 0;
  std::uint32_t lockTimeoutMs = 0;
  std::uint32_t flags = 0;
  std::string data{};
  template <typename S, typename Xdr>
  static void fields(S& s, Xdr& x) {
    x(s.lid, s.ioTimeoutMs, s.lockTimeoutMs, s.flags);
    x.data(s.data);
  }
};

struct DeviceWriteResp {
  std::int32_t error = 0;
  std::uint32_t size = 0;  // the bytes the device took
  template <typename S, typename Xdr>
  static void fields(S& s, Xdr& x) {
    x(s.error, s.size);
  }
};

struct DeviceReadParms {
  std::int32_t lid = 0;
  std::uint32_t requestSize = 0;
  std::uint32_t ioTimeoutMs = 0;
  std::uint32_t lockTimeoutMs = 0;
  std::uint32_t flags = 0;
  std::uint8_t termChar = 0;
  template <typename S, typename Xdr>
  static void fields(S& s, Xdr& x) {
    x(s.lid, s.requestSize, s.ioTimeoutMs, s.lockTimeoutMs, s.flags, s.termChar);
  }
};

struct DeviceReadResp {
  std::int32_t error = 0;
  std::int32_t reason = 0;  // kReasonRequestCount, kReasonTermChar, kReasonEnd
  std::string data{};
  template <typename S, typename Xdr>
  static void fields(S& s, Xdr& x) {
    x(s.error, s.reason);
    x.data(s.data);
  }
};

struct DeviceReadStbResp {
  std::int32_t error = 0;
  std::uint8_t stb = 0;
  template <typename S, typename Xdr>
  static void fields(S& s, Xdr& x) {
    x(s.error, s.stb);
  }
};

// The arguments of device_readstb, _trigger, _clear, _remote and _local.
struct DeviceGenericParms {
  std::int32_t lid = 0;
  std::uint32_t flags = 0;
  std::uint32_t lockTimeoutMs = 0;
  std::uint32_t ioTimeoutMs = 0;
  template <typename S, typename Xdr>
  static void fields(S& s, Xdr& x) {
    x(s.lid, s.flags, s.lockTimeoutMs, s.ioTimeoutMs);
  }
};

struct DeviceLockParms {
  std::int32_t lid = 0;
  std::uint32_t flags = 0;
  std::uint32_t lockTimeoutMs = 0;
  template <typename S, typename Xdr>
  static void fields(S& s, Xdr& x) {
    x(s.lid, s.flags, s.lockTimeoutMs);
  }
};

struct DeviceEnableSrqParms {
  std::int32_t lid = 0;
  bool enable = false;
  std::string handle{};
  template <typename S, typename Xdr>
  static void fields(S& s, Xdr& x) {
    x(s.lid, s.enable);
    x.opaque(s.handle, kMaxSrqHandleBytes);
  }
};

struct DeviceDocmdParms {
  std::int32_t lid = 0;
  std::uint32_t flags = 0;
  std::uint32_t ioTimeoutMs = 0;
  std::uint32_t lockTimeoutMs = 0;
  std::int32_t cmd = 0;
  bool networkOrder = false;
  std::int32_t dataSize = 0;
  std::string dataIn{};
  template <typename S, typename Xdr>
  static void fields(S& s, Xdr& x) {
    x(s.lid, s.flags, s.ioTimeoutMs, s.lockTimeoutMs, s.cmd, s.networkOrder, s.dataSize);
    x.data(s.dataIn);
  }
};

struct DeviceDocmdResp {
  std::int32_t error = 0;
  std::string dataOut{};
  template <typename S, typename Xdr>
  static void fields(S& s, Xdr& x) {
    x(s.error);
    x.data(s.dataOut);
  }
};

// Device_RemoteFunc, create_intr_chan's argument: where the device is to send service requests.
struct DeviceRemoteFunc {
  std::uint32_t hostAddr = 0;  // IPv4, as a number
  std::uint16_t hostPort = 0;
  std::uint32_t progNum = 0;
  std::uint32_t progVers = 0;
  std::uint32_t progFamily = 0;  // Device_AddrFamily: 0 TCP, 1 UDP
  template <typename S, typename Xdr>
  static void fields(S& s, Xdr& x) {
    x(s.hostAddr, s.hostPort, s.progNum, s.progVers, s.progFamily);
  }
};

// The portmapper's mapping: GETPORT's argument, and each entry of DUMP's list.
struct PortMapping {
  std::uint32_t program = 0;
  std::uint32_t version = 0;
  std::uint32_t protocol = 0;  // kProtocolTcp, kProtocolUdp
  std::uint32_t port = 0;
  template <typename S, typename Xdr>
  static void fields(S& s, Xdr& x) {
    x(s.program, s.version, s.protocol, s.port);
  }
};

namespace wire {

// A structure's fields, written.
class FieldWriter {
 public:
  explicit FieldWriter(rpc::XdrWriter& w) : w_(w) {}
  template <typename... F>
  void operator()(const F&... f) {
    (field(f), ...);
  }
  void opaque(const std::string& text, std::size_t /*bound*/) { w_.opaque(text); }
  void data(const std::string& text) { w_.opaque(text); }

 private:
  void field(std::int32_t v) { w_.i32(v); }
  void field(std::uint32_t v) { w_.u32(v); }
  void field(std::uint16_t v) { w_.u16(v); }
  void field(std::uint8_t v) { w_.u32(v); }
  void field(bool v) { w_.boolean(v); }
  rpc::XdrWriter& w_;
};

// A structure's fields, read.
class FieldReader {
 public:
  FieldReader(rpc::XdrReader& r, std::size_t maxData) : r_(r), maxData_(maxData) {}
  template <typename... F>
  void operator()(F&... f) {
    (field(f), ...);
  }
  void opaque(std::string& text, std::size_t bound) { text = r_.opaque(bound); }
  void data(std::string& text) { text = r_.opaque(maxData_); }

 private:
  void field(std::int32_t& v) { v = r_.i32(); }
  void field(std::uint32_t& v) { v = r_.u32(); }
  void field(std::uint16_t& v) { v = r_.u16(); }
  void field(std::uint8_t& v) { v = static_cast<std::uint8_t>(r_.u32()); }
  void field(bool& v) { v = r_.boolean(); }
  rpc::XdrReader& r_;
  std::size_t maxData_;
};

}  // namespace wire

template <typename T>
void encode(rpc::XdrWriter& w, const T& value) {
  wire::FieldWriter writer(w);
  T::fields(value, writer);
}

// Reads value; false when the reader fails (cut short, past a bound), and value is then not to
// be used. maxData bounds a message's bytes (the structures that carry some).
template <typename T>
bool decode(rpc::XdrReader& r, T& value, std::size_t maxData = 0) {
  wire::FieldReader reader(r, maxData);
  T::fields(value, reader);
  return r.ok();
}

// A structure's bytes, as a call's arguments or a reply's results.
template <typename T>
std::string encoded(const T& value) {
  rpc::XdrWriter w;
  encode(w, value);
  return w.take();
}

// Reads value from all of bytes: false also when more bytes follow it.
template <typename T>
bool decodeWhole(std::string_view bytes, T& value, std::size_t maxData = 0) {
  rpc::XdrReader r(bytes);
  return decode(r, value, maxData) && r.atEnd();
}

}  // namespace vxi11
