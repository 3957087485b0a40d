#include "vxi11_client.h"

#include <atomic>
#include <cstring>

#include "rpc/rpc_message.h"
#include "rpc/vxi11_protocol.h"
#include "rpc/vxi11_structures.h"
#include "rpc/xdr.h"
#include "socket_transport.h"

namespace visa {
namespace {

constexpr std::uint16_t kPortmapPort = 111;
// The device answers an I/O timeout itself, after the time it was given; the reply is awaited
// this much longer, for the device's own lateness and the way back. A reply later than that is
// given up (and dropped when it comes): the call ends within this margin of its timeout against
// a stalled device too. 10 ms covers a loaded machine's scheduling; bench/visa_timeouts shows
// what it costs.
constexpr std::uint32_t kReplyMarginMs = 10;
// How long a device_abort of an owed call may take before the next call goes on regardless.
constexpr std::uint32_t kAbortWaitMs = 100;
// The largest reply accepted: a device_read of the largest piece asked, and its header.
constexpr std::size_t kMaxReplyBytes = 16u * 1024 * 1024;
// The piece a device_read asks at most: bounded so that a reply is never larger than accepted.
constexpr std::uint32_t kMaxReadPiece = 8u * 1024 * 1024;
constexpr std::uint32_t kDestroyWaitMs = 1000;

std::atomic<std::int32_t> nextClientId{1};

std::uint32_t remaining(const Deadline& d) {
  int ms = d.remainingMs();
  return ms < 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(ms);
}

ViStatus deviceError(std::int32_t error) {
  switch (error) {
    case vxi11::kNoError: return VI_SUCCESS;
    case vxi11::kDeviceNotAccessible:
    case vxi11::kInvalidAddress: return VI_ERROR_RSRC_NFOUND;
    case vxi11::kInvalidLinkId: return VI_ERROR_CONN_LOST;
    case vxi11::kOperationNotSupported: return VI_ERROR_NSUP_OPER;
    case vxi11::kOutOfResources: return VI_ERROR_ALLOC;
    case vxi11::kDeviceLockedByAnotherLink: return VI_ERROR_RSRC_LOCKED;
    case vxi11::kNoLockHeldByThisLink: return VI_ERROR_SESN_NLOCKED;
    case vxi11::kIoTimeout: return VI_ERROR_TMO;
    case vxi11::kAbort: return VI_ERROR_ABORT;
    default: return VI_ERROR_IO;
  }
}

// Reads records until the reply to xid is complete; replies to earlier calls are dropped.
ViStatus awaitReply(Vxi11Link& link, std::uint32_t xid, Deadline& wait, std::string& results) {
  bool justCalled = true;
  for (;;) {
    while (!link.pending.empty()) {
      std::size_t used = 0;
      auto state = link.replies->feed(link.pending.data(), link.pending.size(), used);
      link.pending.erase(0, used);
      if (state == rpc::RecordReader::State::TooLarge) return VI_ERROR_IO;
      if (state != rpc::RecordReader::State::Complete) break;
      std::string record = link.replies->takeRecord();
      std::uint32_t got = 0;
      std::string_view body;
      rpc::ReplyHeader h = rpc::parseReply(record, got, body);
      if (h == rpc::ReplyHeader::Malformed) return VI_ERROR_IO;
      if (link.replyOwed && got == link.owedXid) link.replyOwed = false;
      if (got != xid) continue;
      if (h != rpc::ReplyHeader::Success) return VI_ERROR_IO;
      results.assign(body);
      return VI_SUCCESS;
    }
    char chunk[16384];
    std::size_t n = 0;
    ViStatus st = receiveSome(link.core, chunk, sizeof chunk, wait, n, justCalled ? &link.replyWait : nullptr);
    justCalled = false;
    if (st != VI_SUCCESS) return st;
    link.pending.append(chunk, n);
  }
}

void abortOwedCall(Vxi11Link& link, const Deadline& deadline);

// One call on the link's connection. The reply is awaited until the deadline, plus the margin when
// the call carries the deadline to the device as its own timeout.
ViStatus call(Vxi11Link& link, std::uint32_t program, std::uint32_t version, std::uint32_t procedure,
              std::string_view args, const Deadline& deadline, bool deviceTimesOut, std::string& results) {
  if (link.torn) return VI_ERROR_CONN_LOST;
  if (link.replyOwed) abortOwedCall(link, deadline);
  const std::uint32_t xid = ++link.lastXid;
  std::string record = rpc::frameRecord(rpc::callMessage(xid, program, version, procedure, args));
  std::size_t sent = 0;
  ViStatus st = sendAll(link.core, record.data(), record.size(), deadline, &sent);
  if (st != VI_SUCCESS) {
    if (sent > 0) {
      link.torn = true;
      net::shutdownBoth(link.core);  // the device sees the connection end inside the record
    }
    return st;
  }
  std::uint32_t ms = remaining(deadline);
  if (deviceTimesOut && ms != 0xFFFFFFFFu) ms += kReplyMarginMs;
  Deadline wait = Deadline::after(ms);
  st = awaitReply(link, xid, wait, results);
  if (st == VI_ERROR_TMO) {
    link.replyOwed = true;
    link.owedXid = xid;
  }
  return st;
}

// device_abort for the call whose reply is owed, on a connection of its own to the abort channel;
// its reply is awaited a moment only. A device that does not answer it will answer the owed call
// in its own time, and that reply is dropped then.
void abortOwedCall(Vxi11Link& link, const Deadline& deadline) {
  if (link.abortPort == 0) return;
  Resource abortChannel{};
  std::string address = net::peerAddress(link.core);
  if (address.empty() || address.size() >= sizeof abortChannel.host) return;
  std::memcpy(abortChannel.host, address.c_str(), address.size() + 1);
  abortChannel.port = link.abortPort;
  Vxi11Link a;
  a.replies.emplace(1024);
  if (connectSocket(abortChannel, a.core) != VI_SUCCESS) return;
  rpc::XdrWriter w;
  w.i32(link.lid);
  std::uint32_t left = remaining(deadline);
  std::string results;
  call(a, vxi11::kAbortProgram, vxi11::kVxi11Version, vxi11::kDeviceAbort, w.take(),
       Deadline::after(left < kAbortWaitMs ? left : kAbortWaitMs), false, results);
  net::closeSocket(a.core);
}

ViStatus coreCall(Vxi11Link& link, std::uint32_t procedure, std::string_view args, const Deadline& deadline,
                  bool deviceTimesOut, std::string& results) {
  return call(link, vxi11::kCoreProgram, vxi11::kVxi11Version, procedure, args, deadline, deviceTimesOut, results);
}

// The results of a call that returns a Device_Error alone.
ViStatus errorOf(const std::string& results) {
  vxi11::DeviceError e;
  rpc::XdrReader r(results);
  return vxi11::decode(r, e) ? deviceError(e.error) : VI_ERROR_IO;
}

ViStatus lookUpCorePort(const Resource& rsrc, const Deadline& deadline, std::uint16_t& port) {
  Resource mapper = rsrc;
  mapper.port = kPortmapPort;
  Vxi11Link m;
  m.replies.emplace(1024);
  ViStatus st = connectSocket(mapper, m.core);
  if (st != VI_SUCCESS) return st;
  std::string results;
  st = call(m, vxi11::kPortmapProgram, vxi11::kPortmapVersion, vxi11::kPortmapGetPort, coreGetPortArgs(), deadline,
            false, results);
  net::closeSocket(m.core);
  if (st != VI_SUCCESS) return st;
  rpc::XdrReader r(results);
  std::uint32_t p = r.u32();
  if (!r.ok() || p > 65535) return VI_ERROR_IO;
  if (p == 0) return VI_ERROR_RSRC_NFOUND;  // no VXI-11 server registered there
  port = static_cast<std::uint16_t>(p);
  return VI_SUCCESS;
}

void closeLink(Vxi11Link& link) {
  net::closeSocket(link.core);
  link.core = net::kNoSocket;
  link.pending.clear();
  link.replies.reset();
}

// The arguments of readstb, trigger and clear.
std::string genericArgs(const Vxi11Link& link, const Deadline& deadline) {
  return vxi11::encoded(vxi11::DeviceGenericParms{.lid = link.lid, .ioTimeoutMs = remaining(deadline)});
}

ViStatus genericCall(Vxi11Link& link, std::uint32_t procedure, const Deadline& deadline) {
  std::string results;
  ViStatus st = coreCall(link, procedure, genericArgs(link, deadline), deadline, true, results);
  if (st != VI_SUCCESS) return st;
  return errorOf(results);
}

}  // namespace

std::string coreGetPortArgs() {
  return vxi11::encoded(vxi11::PortMapping{
      .program = vxi11::kCoreProgram, .version = vxi11::kVxi11Version, .protocol = vxi11::kProtocolTcp});
}

ViStatus vxi11Open(const Resource& rsrc, bool lockDevice, std::uint32_t lockTimeoutMs, const Deadline& deadline,
                   Vxi11Link& link) {
  std::uint16_t port = 0;
  ViStatus st = lookUpCorePort(rsrc, deadline, port);
  if (st != VI_SUCCESS) return st;
  Resource core = rsrc;
  core.port = port;
  link = Vxi11Link{};
  link.replies.emplace(kMaxReplyBytes);
  st = connectSocket(core, link.core);
  if (st != VI_SUCCESS) {
    closeLink(link);
    return st;
  }
  const vxi11::CreateLinkParms parms{
      .clientId = nextClientId++, .lockDevice = lockDevice, .lockTimeoutMs = lockTimeoutMs, .device = rsrc.device};
  std::string results;
  st = coreCall(link, vxi11::kCreateLink, vxi11::encoded(parms), deadline, lockDevice, results);
  if (st == VI_SUCCESS) {
    vxi11::CreateLinkResp resp;
    rpc::XdrReader r(results);
    st = vxi11::decode(r, resp) ? deviceError(resp.error) : VI_ERROR_IO;
    link.lid = resp.lid;
    link.maxRecvSize = resp.maxRecvSize;
    link.abortPort = resp.abortPort;
    // A device that takes no bytes at all could never be written to.
    if (link.maxRecvSize == 0) link.maxRecvSize = 1024;
  }
  if (st != VI_SUCCESS) closeLink(link);
  return st;
}

void vxi11Close(Vxi11Link& link) {
  if (link.core == net::kNoSocket) return;
  std::string results;
  coreCall(link, vxi11::kDestroyLink, vxi11::encoded(vxi11::DeviceLink{link.lid}), Deadline::after(kDestroyWaitMs),
           false, results);
  closeLink(link);
}

ViStatus vxi11Write(Vxi11Link& link, const unsigned char* data, std::size_t len, bool end, const Deadline& deadline,
                    std::size_t& sent) {
  sent = 0;
  do {
    const std::size_t piece = len - sent < link.maxRecvSize ? len - sent : link.maxRecvSize;
    const bool last = sent + piece == len;
    const vxi11::DeviceWriteParms parms{.lid = link.lid,
                                        .ioTimeoutMs = remaining(deadline),
                                        .flags = last && end ? vxi11::kFlagEnd : 0,
                                        .data = std::string(reinterpret_cast<const char*>(data) + sent, piece)};
    std::string results;
    ViStatus st = coreCall(link, vxi11::kDeviceWrite, vxi11::encoded(parms), deadline, true, results);
    if (st != VI_SUCCESS) return st;
    vxi11::DeviceWriteResp resp;
    rpc::XdrReader r(results);
    const bool decoded = vxi11::decode(r, resp);
    st = decoded ? deviceError(resp.error) : VI_ERROR_IO;
    const std::uint32_t took = resp.size;
    const bool sane = decoded && took <= piece;
    if (sane) sent += took;  // what the device took, also when it failed after taking part
    if (st != VI_SUCCESS) return st;
    if (!sane) return VI_ERROR_IO;
    if (took == 0 && piece > 0) return VI_ERROR_IO;  // no progress: the device would never take it
  } while (sent < len);
  return VI_SUCCESS;
}

ViStatus vxi11Read(Vxi11Link& link, unsigned char* buf, std::size_t len, int termChar, const Deadline& deadline,
                   std::size_t& got, ReadEnd& how) {
  got = 0;
  how = ReadEnd{};
  const std::uint32_t ask = len < kMaxReadPiece ? static_cast<std::uint32_t>(len) : kMaxReadPiece;
  const vxi11::DeviceReadParms parms{.lid = link.lid,
                                     .requestSize = ask,
                                     .ioTimeoutMs = remaining(deadline),
                                     .flags = termChar >= 0 ? vxi11::kFlagTermCharSet : 0,
                                     .termChar = static_cast<std::uint8_t>(termChar >= 0 ? termChar : 0)};
  std::string results;
  ViStatus st = coreCall(link, vxi11::kDeviceRead, vxi11::encoded(parms), deadline, true, results);
  if (st != VI_SUCCESS) return st;
  vxi11::DeviceReadResp resp;
  rpc::XdrReader r(results);
  if (!vxi11::decode(r, resp, ask)) return VI_ERROR_IO;
  st = deviceError(resp.error);
  const std::int32_t reason = resp.reason;
  const std::string& data = resp.data;
  // Bytes that came with an error (a timeout after part of the reply) are kept too.
  // NOLINTNEXTLINE(bugprone-not-null-terminated-result): a reply's bytes, counted by got; no C string
  std::memcpy(buf, data.data(), data.size());
  got = data.size();
  how.end = (reason & vxi11::kReasonEnd) != 0;
  how.termChar = (reason & vxi11::kReasonTermChar) != 0;
  return st;
}

ViStatus vxi11ReadStb(Vxi11Link& link, const Deadline& deadline, std::uint8_t& stb) {
  std::string results;
  ViStatus st = coreCall(link, vxi11::kDeviceReadStb, genericArgs(link, deadline), deadline, true, results);
  if (st != VI_SUCCESS) return st;
  vxi11::DeviceReadStbResp resp;
  rpc::XdrReader r(results);
  if (!vxi11::decode(r, resp)) return VI_ERROR_IO;
  stb = resp.stb;
  return deviceError(resp.error);
}

ViStatus vxi11Trigger(Vxi11Link& link, const Deadline& deadline) {
  return genericCall(link, vxi11::kDeviceTrigger, deadline);
}

ViStatus vxi11Clear(Vxi11Link& link, const Deadline& deadline) {
  return genericCall(link, vxi11::kDeviceClear, deadline);
}

ViStatus vxi11RemoteLocal(Vxi11Link& link, bool remote, const Deadline& deadline) {
  return genericCall(link, remote ? vxi11::kDeviceRemote : vxi11::kDeviceLocal, deadline);
}

ViStatus vxi11Lock(Vxi11Link& link, bool wait, const Deadline& deadline) {
  const vxi11::DeviceLockParms parms{
      .lid = link.lid, .flags = wait ? vxi11::kFlagWaitLock : 0, .lockTimeoutMs = wait ? remaining(deadline) : 0};
  std::string results;
  ViStatus st = coreCall(link, vxi11::kDeviceLock, vxi11::encoded(parms), deadline, wait, results);
  if (st != VI_SUCCESS) return st;
  return errorOf(results);
}

ViStatus vxi11Unlock(Vxi11Link& link, const Deadline& deadline) {
  std::string results;
  ViStatus st =
      coreCall(link, vxi11::kDeviceUnlock, vxi11::encoded(vxi11::DeviceLink{link.lid}), deadline, false, results);
  if (st != VI_SUCCESS) return st;
  return errorOf(results);
}

}  // namespace visa
