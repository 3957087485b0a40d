/*
 * Gives names to the numbers that VXI-11 and portmapper calls and replies carry, and turns a core
 * procedure number into text for the log. The enums are unscoped with a fixed 32-bit type, so
 * their values convert implicitly to the integer fields of the XDR structures. Procedures are
 * unsigned and error codes signed, as they travel. The values are fixed by the protocols, so an
 * entry may be added but not renumbered.
 */
#pragma once
// The numbers of VXI-11 (TCP/IP Instrument Protocol, VXIbus Consortium) and of the portmapper
// (RFC 1833, version 2) that a client finds it through.
#include <cstdint>

namespace vxi11 {

constexpr std::uint32_t kPortmapProgram = 100000;
constexpr std::uint32_t kPortmapVersion = 2;
// 395183 in decimal; the abort program is the next number, 395184.
constexpr std::uint32_t kCoreProgram = 0x0607AF;
constexpr std::uint32_t kAbortProgram = 0x0607B0;
constexpr std::uint32_t kVxi11Version = 1;
// IP protocol numbers, as PortMapping carries them. DeviceRemoteFunc's progFamily counts
// differently: there TCP is 0 and UDP 1.
constexpr std::uint32_t kProtocolTcp = 6;
constexpr std::uint32_t kProtocolUdp = 17;

enum PortmapProcedure : std::uint32_t {
  kPortmapNull = 0,
  kPortmapSet = 1,
  kPortmapUnset = 2,
  kPortmapGetPort = 3,
  kPortmapDump = 4,
  kPortmapCallIt = 5,
};

enum CoreProcedure : std::uint32_t {
  kNullProcedure = 0,
  kCreateLink = 10,
  kDeviceWrite = 11,
  kDeviceRead = 12,
  kDeviceReadStb = 13,
  kDeviceTrigger = 14,
  kDeviceClear = 15,
  kDeviceRemote = 16,
  kDeviceLocal = 17,
  kDeviceLock = 18,
  kDeviceUnlock = 19,
  kDeviceEnableSrq = 20,
  kDeviceDocmd = 22,
  kDestroyLink = 23,
  kCreateIntrChan = 25,
  kDestroyIntrChan = 26,
};
constexpr std::uint32_t kDeviceAbort = 1;  // the abort channel's one procedure

// For the log.
constexpr const char* coreProcedureName(std::uint32_t procedure) {
  // The number may come from a peer, so the default returns printable text and never a null
  // pointer.
  switch (procedure) {
    case kNullProcedure: return "null";
    case kCreateLink: return "create_link";
    case kDeviceWrite: return "device_write";
    case kDeviceRead: return "device_read";
    case kDeviceReadStb: return "device_readstb";
    case kDeviceTrigger: return "device_trigger";
    case kDeviceClear: return "device_clear";
    case kDeviceRemote: return "device_remote";
    case kDeviceLocal: return "device_local";
    case kDeviceLock: return "device_lock";
    case kDeviceUnlock: return "device_unlock";
    case kDeviceEnableSrq: return "device_enable_srq";
    case kDeviceDocmd: return "device_docmd";
    case kDestroyLink: return "destroy_link";
    case kCreateIntrChan: return "create_intr_chan";
    case kDestroyIntrChan: return "destroy_intr_chan";
    default: return "an unknown procedure";
  }
}

// Device_ErrorCode.
enum DeviceErrorCode : std::int32_t {
  kNoError = 0,
  kSyntaxError = 1,
  kDeviceNotAccessible = 3,
  kInvalidLinkId = 4,
  kParameterError = 5,
  kChannelNotEstablished = 6,
  kOperationNotSupported = 8,
  kOutOfResources = 9,
  kDeviceLockedByAnotherLink = 11,
  kNoLockHeldByThisLink = 12,
  kIoTimeout = 15,
  kIoError = 17,
  kInvalidAddress = 21,
  kAbort = 23,
  kChannelAlreadyEstablished = 29,
};

// Device_Flags.
constexpr std::uint32_t kFlagWaitLock = 1;
// Flags are single bits to be or-ed: kFlagEnd | kFlagTermCharSet is 136.
constexpr std::uint32_t kFlagEnd = 8;
constexpr std::uint32_t kFlagTermCharSet = 128;

// The reasons a device_read ended.
constexpr std::int32_t kReasonRequestCount = 1;
// Reasons are bits too: 6 means the termination character was also the message's last byte, so
// test with & and not ==.
constexpr std::int32_t kReasonTermChar = 2;
constexpr std::int32_t kReasonEnd = 4;

}  // namespace vxi11
