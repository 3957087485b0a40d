#include "vxi11_client.h"

#include <atomic>
#include <cstring>

#include "rpc/rpc_message.h"
#include "rpc/vxi11_protocol.h"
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
    ViStatus st = receiveSome(link.core, chunk, sizeof chunk, wait, n);
    if (st != VI_SUCCESS) return st;
    link.pending.append(chunk, n);
  }
}

void abortOwedCall(Vxi11Link& link, const Deadline& deadline);

// One call on the link's connection. The reply is awaited until the deadline, plus the margin when
// the call carries the deadline to the device as its own timeout.
ViStatus call(Vxi11Link& link, std::uint32_t program, std::uint32_t version, std::uint32_t procedure,
              std::string_view args, const Deadline& deadline, bool deviceTimesOut, std::string& results) {
  if (link.replyOwed) abortOwedCall(link, deadline);
  const std::uint32_t xid = ++link.lastXid;
  std::string record = rpc::frameRecord(rpc::callMessage(xid, program, version, procedure, args));
  ViStatus st = sendAll(link.core, record.data(), record.size(), deadline);
  if (st != VI_SUCCESS) return st;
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

// The results that start with a Device_ErrorCode.
ViStatus errorOf(rpc::XdrReader& r) {
  std::int32_t error = r.i32();
  return r.ok() ? deviceError(error) : VI_ERROR_IO;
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

// Lid, flags, lock timeout, I/O timeout: the arguments of readstb, trigger and clear.
std::string genericArgs(const Vxi11Link& link, const Deadline& deadline) {
  rpc::XdrWriter w;
  w.i32(link.lid);
  w.u32(0);
  w.u32(0);
  w.u32(remaining(deadline));
  return w.take();
}

ViStatus genericCall(Vxi11Link& link, std::uint32_t procedure, const Deadline& deadline) {
  std::string results;
  ViStatus st = coreCall(link, procedure, genericArgs(link, deadline), deadline, true, results);
  if (st != VI_SUCCESS) return st;
  rpc::XdrReader r(results);
  return errorOf(r);
}

}  // namespace

std::string coreGetPortArgs() {
  rpc::XdrWriter w;
  w.u32(vxi11::kCoreProgram);
  w.u32(vxi11::kVxi11Version);
  w.u32(vxi11::kProtocolTcp);
  w.u32(0);
  return w.take();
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
  rpc::XdrWriter w;
  w.i32(nextClientId++);
  w.boolean(lockDevice);
  w.u32(lockTimeoutMs);
  w.opaque(rsrc.device);
  std::string results;
  st = coreCall(link, vxi11::kCreateLink, w.take(), deadline, lockDevice, results);
  if (st == VI_SUCCESS) {
    rpc::XdrReader r(results);
    st = errorOf(r);
    link.lid = r.i32();
    std::uint32_t abortPort = r.u32();
    link.maxRecvSize = r.u32();
    if (st == VI_SUCCESS && (!r.ok() || abortPort > 65535)) st = VI_ERROR_IO;
    link.abortPort = static_cast<std::uint16_t>(abortPort);
    // A device that takes no bytes at all could never be written to.
    if (link.maxRecvSize == 0) link.maxRecvSize = 1024;
  }
  if (st != VI_SUCCESS) closeLink(link);
  return st;
}

void vxi11Close(Vxi11Link& link) {
  if (link.core == net::kNoSocket) return;
  rpc::XdrWriter w;
  w.i32(link.lid);
  std::string results;
  coreCall(link, vxi11::kDestroyLink, w.take(), Deadline::after(kDestroyWaitMs), false, results);
  closeLink(link);
}

ViStatus vxi11Write(Vxi11Link& link, const unsigned char* data, std::size_t len, bool end, const Deadline& deadline,
                    std::size_t& sent) {
  sent = 0;
  do {
    const std::size_t piece = len - sent < link.maxRecvSize ? len - sent : link.maxRecvSize;
    const bool last = sent + piece == len;
    rpc::XdrWriter w;
    w.i32(link.lid);
    w.u32(remaining(deadline));
    w.u32(0);
    w.u32(last && end ? vxi11::kFlagEnd : 0);
    w.opaque(std::string_view(reinterpret_cast<const char*>(data) + sent, piece));
    std::string results;
    ViStatus st = coreCall(link, vxi11::kDeviceWrite, w.take(), deadline, true, results);
    if (st != VI_SUCCESS) return st;
    rpc::XdrReader r(results);
    st = errorOf(r);
    std::uint32_t took = r.u32();
    const bool sane = r.ok() && took <= piece;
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
  rpc::XdrWriter w;
  w.i32(link.lid);
  w.u32(ask);
  w.u32(remaining(deadline));
  w.u32(0);
  w.u32(termChar >= 0 ? vxi11::kFlagTermCharSet : 0);
  w.i32(termChar >= 0 ? termChar : 0);
  std::string results;
  ViStatus st = coreCall(link, vxi11::kDeviceRead, w.take(), deadline, true, results);
  if (st != VI_SUCCESS) return st;
  rpc::XdrReader r(results);
  st = errorOf(r);
  std::int32_t reason = r.i32();
  std::string data = r.opaque(ask);
  // Bytes that came with an error (a timeout after part of the reply) are kept too.
  if (!r.ok()) return VI_ERROR_IO;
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
  rpc::XdrReader r(results);
  st = errorOf(r);
  std::uint32_t value = r.u32();
  if (st == VI_SUCCESS && !r.ok()) return VI_ERROR_IO;
  stb = static_cast<std::uint8_t>(value);
  return st;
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
  rpc::XdrWriter w;
  w.i32(link.lid);
  w.u32(wait ? vxi11::kFlagWaitLock : 0);
  w.u32(wait ? remaining(deadline) : 0);
  std::string results;
  ViStatus st = coreCall(link, vxi11::kDeviceLock, w.take(), deadline, wait, results);
  if (st != VI_SUCCESS) return st;
  rpc::XdrReader r(results);
  return errorOf(r);
}

ViStatus vxi11Unlock(Vxi11Link& link, const Deadline& deadline) {
  rpc::XdrWriter w;
  w.i32(link.lid);
  std::string results;
  ViStatus st = coreCall(link, vxi11::kDeviceUnlock, w.take(), deadline, false, results);
  if (st != VI_SUCCESS) return st;
  rpc::XdrReader r(results);
  return errorOf(r);
}

}  // namespace visa
