/*
 * Turns a core call's raw argument bytes into one flat Args, and an error code into the reply
 * structure its procedure calls for. decode picks the wire structure by procedure number,
 * readShared decodes it and copies the fields it finds in it by name, and the case then takes over
 * what is peculiar to that procedure. Fields a structure lacks keep the value they had in the
 * caller's Args, so the caller passes a fresh one.
 */
#include "vxi11/core_arguments.h"

#include <utility>

#include "rpc/vxi11_protocol.h"
#include "rpc/vxi11_structures.h"

namespace sim::vxi11 {

namespace {

// Reads the procedure's structure, all of bytes, and gives a the fields that procedures share.
template <typename Parms>
bool readShared(const std::string& bytes, Parms& p, Args& a, std::size_t maxData = 0) {
  // Decoding comes before any copying, so on failure a is left as it was.
  if (!decodeWhole(bytes, p, maxData)) return false;
  // Each requires test is settled at compile time: for a structure without the member the copy is
  // simply left out.
  if constexpr (requires { p.lid; }) a.lid = p.lid;
  if constexpr (requires { p.flags; }) a.flags = p.flags;
  if constexpr (requires { p.lockTimeoutMs; }) a.lockTimeoutMs = p.lockTimeoutMs;
  if constexpr (requires { p.ioTimeoutMs; }) a.ioTimeoutMs = p.ioTimeoutMs;
  return true;
}

// The procedures whose arguments hold nothing else.
template <typename Parms>
Decoded readOnlyShared(const std::string& bytes, Args& a, std::size_t maxData = 0) {
  Parms p;
  return readShared(bytes, p, a, maxData) ? Decoded::Ok : Decoded::Garbage;
}

}  // namespace

Decoded decode(std::uint32_t procedure, const std::string& bytes, Args& a) {
  switch (procedure) {
    case kNullProcedure:
    case kDestroyIntrChan: return bytes.empty() ? Decoded::Ok : Decoded::Garbage;
    case kCreateLink: {
      CreateLinkParms p;
      if (!readShared(bytes, p, a)) return Decoded::Garbage;
      a.clientId = p.clientId;
      a.lockDevice = p.lockDevice;
      a.data = std::move(p.device);
      return Decoded::Ok;
    }
    case kDeviceWrite: {
      DeviceWriteParms p;
      // The bound on the data is the same kMaxRecvSize, 65536 bytes, that the create_link reply
      // announces to the client.
      if (!readShared(bytes, p, a, kMaxRecvSize)) return Decoded::Garbage;
      a.data = std::move(p.data);
      return Decoded::Ok;
    }
    case kDeviceRead: {
      DeviceReadParms p;
      if (!readShared(bytes, p, a)) return Decoded::Garbage;
      a.requestSize = p.requestSize;
      a.termChar = static_cast<char>(p.termChar);
      return Decoded::Ok;
    }
    case kDeviceReadStb:
    case kDeviceTrigger:
    case kDeviceClear:
    case kDeviceRemote:
    case kDeviceLocal: return readOnlyShared<DeviceGenericParms>(bytes, a);
    case kDeviceLock: return readOnlyShared<DeviceLockParms>(bytes, a);
    case kDeviceUnlock:
    case kDestroyLink: return readOnlyShared<DeviceLink>(bytes, a);
    case kDeviceEnableSrq: return readOnlyShared<DeviceEnableSrqParms>(bytes, a);
    // Only the shared fields reach Args: the core channel refuses this procedure and needs no more
    // than the link id.
    case kDeviceDocmd: return readOnlyShared<DeviceDocmdParms>(bytes, a, kMaxRecvSize);
    case kCreateIntrChan: return readOnlyShared<DeviceRemoteFunc>(bytes, a);
    default: return Decoded::UnknownProcedure;
  }
}

// A refused create_link still carries the abort port and maxRecvSize; the other shapes take the
// error alone and ignore abortPort.
std::string errorResults(std::uint32_t procedure, std::int32_t error, std::uint16_t abortPort) {
  switch (procedure) {
    case kCreateLink:
      return encoded(CreateLinkResp{.error = error, .abortPort = abortPort, .maxRecvSize = kMaxRecvSize});
    case kDeviceWrite: return encoded(DeviceWriteResp{.error = error});
    case kDeviceRead: return encoded(DeviceReadResp{.error = error});
    case kDeviceReadStb: return encoded(DeviceReadStbResp{.error = error});
    case kDeviceDocmd: return encoded(DeviceDocmdResp{.error = error});
    default: return encoded(DeviceError{.error = error});
  }
}

}  // namespace sim::vxi11
