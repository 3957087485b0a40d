#include "vxi11/core_arguments.h"

#include "rpc/vxi11_protocol.h"
#include "rpc/xdr.h"

namespace sim::vxi11 {
namespace {

constexpr std::size_t kMaxDeviceNameBytes = 256;
constexpr std::size_t kMaxSrqHandleBytes = 40;

}  // namespace

Decoded decode(std::uint32_t procedure, const std::string& bytes, Args& a) {
  rpc::XdrReader r(bytes);
  switch (procedure) {
    case kNullProcedure:
    case kDestroyIntrChan: break;
    case kCreateLink:
      a.clientId = r.i32();
      a.lockDevice = r.boolean();
      a.lockTimeoutMs = r.u32();
      a.data = r.opaque(kMaxDeviceNameBytes);
      break;
    case kDeviceWrite:
      a.lid = r.i32();
      a.ioTimeoutMs = r.u32();
      a.lockTimeoutMs = r.u32();
      a.flags = r.u32();
      a.data = r.opaque(kMaxRecvSize);
      break;
    case kDeviceRead:
      a.lid = r.i32();
      a.requestSize = r.u32();
      a.ioTimeoutMs = r.u32();
      a.lockTimeoutMs = r.u32();
      a.flags = r.u32();
      a.termChar = static_cast<char>(r.i32());
      break;
    case kDeviceReadStb:
    case kDeviceTrigger:
    case kDeviceClear:
    case kDeviceRemote:
    case kDeviceLocal:
      a.lid = r.i32();
      a.flags = r.u32();
      a.lockTimeoutMs = r.u32();
      a.ioTimeoutMs = r.u32();
      break;
    case kDeviceLock:
      a.lid = r.i32();
      a.flags = r.u32();
      a.lockTimeoutMs = r.u32();
      break;
    case kDeviceUnlock:
    case kDestroyLink: a.lid = r.i32(); break;
    case kDeviceEnableSrq:
      a.lid = r.i32();
      r.boolean();
      r.opaque(kMaxSrqHandleBytes);
      break;
    case kDeviceDocmd:
      a.lid = r.i32();
      a.flags = r.u32();
      a.ioTimeoutMs = r.u32();
      a.lockTimeoutMs = r.u32();
      r.i32();      // cmd
      r.boolean();  // network order
      r.i32();      // data size
      r.opaque(kMaxRecvSize);
      break;
    case kCreateIntrChan:
      for (int i = 0; i < 5; ++i) r.u32();  // host address, port, program, version, family
      break;
    default: return Decoded::UnknownProcedure;
  }
  return r.atEnd() ? Decoded::Ok : Decoded::Garbage;
}

std::string errorResults(std::uint32_t procedure, std::int32_t error, std::uint16_t abortPort) {
  rpc::XdrWriter w;
  w.i32(error);
  switch (procedure) {
    case kCreateLink:
      w.i32(0);  // link id
      w.u32(abortPort);
      w.u32(kMaxRecvSize);
      break;
    case kDeviceWrite:
      w.u32(0);  // size
      break;
    case kDeviceRead:
      w.i32(0);  // reason
      w.opaque({});
      break;
    case kDeviceReadStb: w.u32(0); break;
    case kDeviceDocmd: w.opaque({}); break;
    default: break;
  }
  return w.take();
}

}  // namespace sim::vxi11
