/*
 * Answers VXI-11 calls and connects each link's own conversation with the instrument. call checks
 * program and version, then handle decodes the arguments, checks link, abort and lock, and runs
 * the procedure. A Wait result parks the call in waiting_, and resume sends it through handle
 * again from the start, so whatever is done before a Wait must bear repeating. Writes hand lines
 * to the instrument, runLinks runs the conversations that are due, and deviceRead takes replies
 * from a conversation's output. Times are in seconds on the caller's clock.
 */
#include "vxi11/core_channel.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <vector>

#include "ascii.h"
#include "instrument/line_assembler.h"
#include "rpc/vxi11_protocol.h"
#include "rpc/vxi11_structures.h"
#include "vxi11/core_arguments.h"

namespace sim::vxi11 {
namespace {

using rpc::AcceptStat;
constexpr double kNever = std::numeric_limits<double>::infinity();

CallResult reply(std::uint32_t xid, std::string_view results) {
  CallResult r;
  r.record = rpc::acceptedReply(xid, AcceptStat::Success, results);
  return r;
}

CallResult replyRecord(std::string record) {
  CallResult r;
  r.record = std::move(record);
  return r;
}

CallResult drop() {
  CallResult r;
  r.kind = CallResult::Drop;
  return r;
}

CallResult waitUntil(double at) {
  CallResult r;
  r.kind = CallResult::Wait;
  r.wakeAt = at;
  return r;
}

// An error in the shape of the procedure's reply.
CallResult errorReply(std::uint32_t xid, std::uint32_t procedure, std::int32_t error, std::uint16_t abortPort = 0) {
  // The RPC status is Success even so: the call itself was well formed, and the VXI-11 error
  // travels in the results.
  return replyRecord(rpc::acceptedReply(xid, AcceptStat::Success, errorResults(procedure, error, abortPort)));
}

// Operations that act on the device, and so wait for (or are refused by) another link's lock.
bool honoursLock(std::uint32_t procedure) {
  // device_unlock and destroy_link are left out: they touch only the caller's own link, and unlock
  // checks the holder itself. create_link tests the lock in createLink, and only when asked to
  // lock.
  switch (procedure) {
    case kDeviceWrite:
    case kDeviceRead:
    case kDeviceReadStb:
    case kDeviceTrigger:
    case kDeviceClear:
    case kDeviceRemote:
    case kDeviceLocal:
    case kDeviceLock: return true;
    default: return false;
  }
}

}  // namespace

struct CoreChannel::Link {
  explicit Link(OutputBudget* budget) : conv(budget), lines(kMaxRecvSize) {}
  std::int32_t id = 0;
  int connection = 0;
  Conversation conv;
  LineAssembler lines;
  double wakeAt = kNever;
};

CoreChannel::CoreChannel(Instrument& inst, OutputBudget& budget) : inst_(inst), budget_(budget) {}
CoreChannel::~CoreChannel() = default;

CoreChannel::Link* CoreChannel::find(std::int32_t lid) {
  auto it = links_.find(lid);
  return it == links_.end() ? nullptr : it->second.get();
}

CoreChannel::Link* CoreChannel::ownLink(int connection, std::int32_t lid) {
  // A link is its creator's: named from another connection it does not exist, so that nobody
  // can read, unlock or destroy what another client holds.
  Link* link = find(lid);
  return link != nullptr && link->connection == connection ? link : nullptr;
}

std::size_t CoreChannel::linksOf(int connection) const {
  std::size_t n = 0;
  for (const auto& [id, link] : links_) n += link->connection == connection;
  return n;
}

void CoreChannel::destroy(std::int32_t lid) {
  // Without this the lock would stay with an id that has no link, and other links' device calls
  // would go on being refused.
  if (lockHolder_ == lid) lockHolder_ = 0;
  links_.erase(lid);
}

CallResult CoreChannel::call(int connection, const rpc::RpcCall& call, double now) {
  if (call.program != kCoreProgram) return replyRecord(rpc::acceptedReply(call.xid, AcceptStat::ProgramUnavailable));
  if (call.version != kVxi11Version)
    return replyRecord(rpc::programMismatchReply(call.xid, kVxi11Version, kVxi11Version));
  Pending p;
  p.call = call;
  CallResult r = handle(connection, p, now);
  // Stored after handle has filled in the deadlines, so that resume goes on with the times of the
  // first pass.
  if (r.kind == CallResult::Wait) waiting_[connection] = std::move(p);
  return r;
}

CallResult CoreChannel::resume(int connection, double now) {
  auto it = waiting_.find(connection);
  if (it == waiting_.end()) return waitUntil(kNever);
  CallResult r = handle(connection, it->second, now);
  if (r.kind != CallResult::Wait) waiting_.erase(it);
  return r;
}

CallResult CoreChannel::handle(int connection, Pending& p, double now) {
  const std::uint32_t xid = p.call.xid;
  const std::uint32_t proc = p.call.procedure;
  Args a;
  switch (decode(proc, p.call.args, a)) {
    case Decoded::Ok: break;
    case Decoded::UnknownProcedure: return replyRecord(rpc::acceptedReply(xid, AcceptStat::ProcedureUnavailable));
    case Decoded::Garbage: return drop();
  }
  // Later passes skip this, or each resume would push the deadlines further away. A lockTimeoutMs
  // of 2500 arriving at 10.0 gives a lockDeadline of 12.5. The lid is kept for abortCall, which
  // looks through the waiting calls by link.
  if (!p.started) {  // the timeouts run from the call's arrival
    p.started = true;
    p.lockDeadline = now + a.lockTimeoutMs / 1000.0;
    p.ioDeadline = now + a.ioTimeoutMs / 1000.0;
    p.lid = a.lid;
  }
  switch (proc) {
    case kNullProcedure: return reply(xid, {});
    case kCreateLink: return createLink(connection, p, a, now);
    case kCreateIntrChan:
    case kDeviceEnableSrq:
    case kDeviceDocmd:
      // No interrupt channel: SRQ is not offered (poll the status byte instead).
      if (proc != kCreateIntrChan && ownLink(connection, a.lid) == nullptr)
        return errorReply(xid, proc, kInvalidLinkId);
      return errorReply(xid, proc, kOperationNotSupported);
    case kDestroyIntrChan: return errorReply(xid, proc, kChannelNotEstablished);
    default: break;
  }

  Link* link = ownLink(connection, a.lid);
  if (link == nullptr) return errorReply(xid, proc, kInvalidLinkId);
  // Tested before the lock and the procedure, so an aborted call ends without taking the lock or
  // acting on the instrument.
  if (p.aborted) return errorReply(xid, proc, kAbort);
  // The holder itself passes, also when it asks for the lock again. Another link waits only if it
  // set kFlagWaitLock, and only until now reaches lockDeadline; with a timeout of 0 it is refused
  // on the first pass.
  if (honoursLock(proc) && lockHolder_ != 0 && lockHolder_ != a.lid) {
    if ((a.flags & kFlagWaitLock) && now < p.lockDeadline) return waitUntil(p.lockDeadline);
    return errorReply(xid, proc, kDeviceLockedByAnotherLink);
  }

  switch (proc) {
    case kDeviceWrite: return deviceWrite(p, a, *link, now);
    case kDeviceRead: return deviceRead(p, a, *link, now);
    case kDeviceReadStb:
      return reply(xid, encoded(DeviceReadStbResp{
                            .error = kNoError, .stb = static_cast<std::uint8_t>(inst_.statusByte(link->conv, now))}));
    case kDeviceTrigger: inst_.groupExecuteTrigger(now); break;
    case kDeviceClear:
      inst_.deviceClear(link->conv);
      link->lines.clear();
      break;
    case kDeviceRemote:
    case kDeviceLocal: {
      const std::string change =
          inst_.remoteLocal().set(proc == kDeviceRemote ? RemoteLocal::Remote : RemoteLocal::Local);
      if (log_) log_(link->conv.id, "--", change);
      break;
    }
    // The check above lets only the holder through, or anyone when the lock is free, so this
    // cannot take the lock from another link.
    case kDeviceLock: lockHolder_ = a.lid; break;
    case kDeviceUnlock:
      if (lockHolder_ != a.lid) return errorReply(xid, proc, kNoLockHeldByThisLink);
      lockHolder_ = 0;
      break;
    // link dangles from here on; the common reply below does not use it.
    case kDestroyLink: destroy(a.lid); break;
    default: break;
  }
  return reply(xid, encoded(DeviceError{.error = kNoError}));
}

CallResult CoreChannel::createLink(int connection, const Pending& p, const Args& a, double now) {
  const std::uint32_t xid = p.call.xid;
  if (!ascii::equalsIgnoringCase(a.data, "inst0")) return errorReply(xid, kCreateLink, kInvalidAddress, abortPort_);
  // Tested again on each pass: a create_link waiting for the lock has no link yet and reserves no
  // place.
  if (links_.size() >= kMaxLinks || linksOf(connection) >= kMaxLinksPerConnection)
    return errorReply(xid, kCreateLink, kOutOfResources, abortPort_);
  // lockDevice alone is enough to wait here; kFlagWaitLock is not consulted, unlike in handle.
  if (a.lockDevice && lockHolder_ != 0) {
    if (now < p.lockDeadline) return waitUntil(p.lockDeadline);
    return errorReply(xid, kCreateLink, kDeviceLockedByAnotherLink, abortPort_);
  }
  auto link = std::make_unique<Link>(&budget_);
  while (nextLid_ <= 0 || links_.count(nextLid_)) nextLid_ = nextLid_ <= 0 ? 1 : nextLid_ + 1;
  link->id = nextLid_++;
  link->connection = connection;
  link->conv.id = -link->id;  // told apart from raw connections in logs
  if (a.lockDevice) lockHolder_ = link->id;
  // Encoded before the link is moved into links_, after which the local pointer is null.
  const std::string results =
      encoded(CreateLinkResp{.error = kNoError, .lid = link->id, .abortPort = abortPort_, .maxRecvSize = kMaxRecvSize});
  links_[link->id] = std::move(link);
  return reply(xid, results);
}

CallResult CoreChannel::deviceWrite(const Pending& p, const Args& a, Link& link, double now) {
  // Lines not yet run hold the writer back, as TCP flow control holds a raw-socket client.
  if (!link.conv.mayReceive()) {
    // Nothing of the data has been consumed yet, so the pass that gets through feeds it whole and
    // once.
    if (now < p.ioDeadline) return waitUntil(p.ioDeadline);
    return errorReply(p.call.xid, kDeviceWrite, kIoTimeout);
  }
  // A program message ends at an LF or at END (IEEE 488.2 accepts either).
  auto toInstrument = [&](std::string line) {
    if (log_) log_(link.conv.id, "<", line);
    inst_.receiveLine(link.conv, std::move(line));
  };
  link.lines.feed(
      a.data, toInstrument, [&] { inst_.reportOverlongLine(kMaxRecvSize); },
      [&](size_t blockBytes) { inst_.reportFileTooLarge(blockBytes); });
  // Without kFlagEnd an unfinished message stays open in link.lines, and the next device_write
  // continues it.
  if (a.flags & kFlagEnd) link.lines.endMessage(toInstrument);
  link.wakeAt = now;
  return reply(p.call.xid,
               encoded(DeviceWriteResp{.error = kNoError, .size = static_cast<std::uint32_t>(a.data.size())}));
}

CallResult CoreChannel::deviceRead(Pending& p, const Args& a, Link& link, double now) {
  const auto& out = link.conv.out();
  // The deadline counts only in here: a chunk that is ready is handed over even when ioDeadline
  // has passed.
  if (out.empty() || out.front().notBefore > now) {
    // A read with no reply asked for: the 488.2 error, and the client's own timeout.
    if (link.conv.idle() && !p.unterminatedReported) {
      inst_.reportQueryUnterminated();
      // Kept in Pending, so a read that is resumed several times reports the error once.
      p.unterminatedReported = true;
    }
    if (now >= p.ioDeadline) return errorReply(p.call.xid, kDeviceRead, kIoTimeout);
    return waitUntil(out.empty() ? p.ioDeadline : std::min(p.ioDeadline, out.front().notBefore));
  }
  // One chunk at most: a reply sent in pieces ends (END) with its last piece.
  const OutChunk& chunk = out.front();
  std::size_t n = std::min<std::size_t>(a.requestSize, chunk.bytes.size());
  std::int32_t reason = 0;
  if (a.flags & kFlagTermCharSet) {
    // Searches only the bytes the request covers. With "1.5,2.5;" in the chunk, a requestSize of
    // 100 and ',' as termChar, the match at 3 gives n = 4: "1.5," goes out with kReasonTermChar
    // alone, and the rest stays for the next read.
    const std::size_t at = std::string_view(chunk.bytes).substr(0, n).find(a.termChar);
    if (at != std::string_view::npos) {
      n = at + 1;
      reason |= kReasonTermChar;
    }
  }
  std::string data = chunk.bytes.substr(0, n);
  if (log_) log_(link.conv.id, ">", data);
  // chunk refers into the output queue, so its bytes are copied and its flags read before popChunk
  // removes it.
  const bool emptied = n == chunk.bytes.size();
  if (emptied && chunk.endsMessage) reason |= kReasonEnd;
  // Reasons add up: 8 bytes asked of an 8-byte last chunk give both kReasonEnd and
  // kReasonRequestCount.
  if (n == a.requestSize) reason |= kReasonRequestCount;
  CallResult r;
  r.closeAfter = emptied && chunk.closeAfter;
  if (emptied) link.conv.popChunk();
  else link.conv.sent(n);
  link.wakeAt = now;  // room again for replies held back
  r.record = rpc::acceptedReply(p.call.xid, AcceptStat::Success,
                                encoded(DeviceReadResp{.error = kNoError, .reason = reason, .data = std::move(data)}));
  return r;
}

std::string CoreChannel::abortCall(const rpc::RpcCall& call) {
  if (call.program != kAbortProgram) return rpc::acceptedReply(call.xid, AcceptStat::ProgramUnavailable);
  if (call.version != kVxi11Version) return rpc::programMismatchReply(call.xid, kVxi11Version, kVxi11Version);
  if (call.procedure == kNullProcedure) return rpc::acceptedReply(call.xid, AcceptStat::Success);
  if (call.procedure != kDeviceAbort) return rpc::acceptedReply(call.xid, AcceptStat::ProcedureUnavailable);
  DeviceLink link;
  if (!decodeWhole(call.args, link)) return {};
  DeviceError result{.error = kNoError};
  // Looked up with find, not ownLink, as no connection number comes with the abort call. A link
  // with nothing waiting still gets kNoError.
  if (find(link.lid) == nullptr) {
    result.error = kInvalidLinkId;
  } else {
    // What waits on this link (a read, a lock) ends with "abort" when it is next looked at.
    for (auto& [connection, p] : waiting_)
      if (p.lid == link.lid) p.aborted = true;
  }
  return rpc::acceptedReply(call.xid, AcceptStat::Success, encoded(result));
}

double CoreChannel::runLinks(double now) {
  double next = kNever;
  for (auto& [id, link] : links_) {
    // A backlogged conversation is passed over even when due; its wakeAt stays, so it runs once
    // reads have made room.
    if (link->wakeAt <= now && !link->conv.backlogged()) link->wakeAt = inst_.run(link->conv, now);
    // Asked again because the run may have left the conversation backlogged; such a link must not
    // set the next wake-up, as only a read can help it.
    if (!link->conv.backlogged()) next = std::min(next, link->wakeAt);
  }
  return next;
}

void CoreChannel::wakeLinks(double now) {
  for (auto& [id, link] : links_) link->wakeAt = now;
}

void CoreChannel::connectionClosed(int connection) {
  waiting_.erase(connection);
  // Ids are collected first: destroy erases from links_, which would invalidate the iterator of a
  // loop over it.
  std::vector<std::int32_t> gone;
  for (auto& [id, link] : links_)
    if (link->connection == connection) gone.push_back(id);
  for (std::int32_t id : gone) destroy(id);
}

}  // namespace sim::vxi11
