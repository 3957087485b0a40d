/*
 * Reads the header of an RPC call and builds the reply records, with the fields passing through
 * the XDR reader and writer in wire order. parseCall() fills an RpcCall and tells whether the
 * header can be used; the caller hands its xid to a reply builder, since the client pairs reply
 * and call by that number.
 */
#include "rpc/rpc_message.h"

#include "rpc/xdr.h"

namespace sim::rpc {
namespace {

constexpr std::uint32_t kCall = 0;
constexpr std::uint32_t kReply = 1;
constexpr std::uint32_t kMsgAccepted = 0;
constexpr std::uint32_t kMsgDenied = 1;
constexpr std::uint32_t kRpcMismatch = 0;
constexpr std::size_t kMaxAuthBytes = 400;  // the protocol's bound on a credential or verifier
constexpr std::uint32_t kAuthNone = 0;

void replyHeader(XdrWriter& w, std::uint32_t xid) {
  w.u32(xid);
  w.u32(kReply);
}

}  // namespace

CallHeader parseCall(std::string_view record, RpcCall& call) {
  XdrReader r(record);
  // Stored before the checks, so the caller has it for rpcVersionMismatch() as well.
  call.xid = r.u32();
  if (r.u32() != kCall || !r.ok()) return CallHeader::Malformed;
  const std::uint32_t rpcVersion = r.u32();
  call.program = r.u32();
  call.version = r.u32();
  call.procedure = r.u32();
  for (int i = 0; i < 2; ++i) {  // credential, then verifier
    r.u32();                     // flavour
    r.opaque(kMaxAuthBytes);
  }
  if (!r.ok()) return CallHeader::Malformed;
  // Judged after the whole header is read, so a truncated one is Malformed whatever its version.
  // args is filled only when the result is Call.
  if (rpcVersion != kRpcVersion) return CallHeader::WrongRpcVersion;
  call.args = std::string(r.rest());
  return CallHeader::Call;
}

std::string acceptedReply(std::uint32_t xid, AcceptStat stat, std::string_view results) {
  XdrWriter w;
  replyHeader(w, xid);
  w.u32(kMsgAccepted);
  w.u32(kAuthNone);  // verifier: none
  w.u32(0);
  w.u32(static_cast<std::uint32_t>(stat));
  w.raw(results);
  return w.take();
}

std::string programMismatchReply(std::uint32_t xid, std::uint32_t low, std::uint32_t high) {
  XdrWriter w;
  // The supported range travels as the results of an accepted reply, right behind the status.
  w.u32(low);
  w.u32(high);
  return acceptedReply(xid, AcceptStat::ProgramMismatch, w.take());
}

std::string rpcVersionMismatch(std::uint32_t xid) {
  XdrWriter w;
  replyHeader(w, xid);
  w.u32(kMsgDenied);
  w.u32(kRpcMismatch);
  // Lowest and highest supported version, here the same.
  w.u32(kRpcVersion);
  w.u32(kRpcVersion);
  return w.take();
}

}  // namespace sim::rpc
