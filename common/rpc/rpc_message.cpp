/*
 * Builds and parses RPC messages for both ends of a connection, sharing no state between calls. A
 * server hands a record to parseCall and answers with acceptedReply, or with deniedReply when the
 * header is refused. A client sends callMessage and uses the xid from parseReply to match the
 * answer to its call. Framing on a stream is left to the caller.
 */
#include "rpc/rpc_message.h"

#include "rpc/xdr.h"

namespace rpc {
namespace {

constexpr std::uint32_t kCall = 0;
constexpr std::uint32_t kReply = 1;
constexpr std::uint32_t kMsgAccepted = 0;
constexpr std::uint32_t kMsgDenied = 1;
constexpr std::uint32_t kRpcMismatch = 0;
constexpr std::size_t kMaxAuthBytes = 400;  // the protocol's bound on a credential or verifier
constexpr std::uint32_t kAuthError = 1;
constexpr std::uint32_t kAuthNone = 0;
constexpr std::uint32_t kAuthSys = 1;
// The flavour is not one this server knows: the client must begin again with another (RFC 5531
// auth_stat AUTH_REJECTEDCRED, what ONC RPC servers answer for a flavour they lack).
constexpr std::uint32_t kAuthRejectedCredential = 2;

void replyHeader(XdrWriter& w, std::uint32_t xid) {
  w.u32(xid);
  w.u32(kReply);
}

}  // namespace

CallHeader parseCall(std::string_view record, RpcCall& call) {
  XdrReader r(record);
  call.xid = r.u32();
  if (r.u32() != kCall || !r.ok()) return CallHeader::Malformed;
  const std::uint32_t rpcVersion = r.u32();
  call.program = r.u32();
  call.version = r.u32();
  call.procedure = r.u32();
  const std::uint32_t credential = r.u32();
  r.opaque(kMaxAuthBytes);
  r.u32();  // the verifier's flavour
  r.opaque(kMaxAuthBytes);
  // The version and flavour are judged only after the whole header is read, so a call cut short is
  // Malformed whatever they say. xid is set by now, so a refusal can carry it.
  if (!r.ok()) return CallHeader::Malformed;
  if (rpcVersion != kRpcVersion) return CallHeader::WrongRpcVersion;
  if (credential != kAuthNone && credential != kAuthSys) return CallHeader::BadCredential;
  // A copy, so the call can outlive the record it came from.
  call.args = std::string(r.rest());
  return CallHeader::Call;
}

std::string callMessage(std::uint32_t xid, std::uint32_t program, std::uint32_t version, std::uint32_t procedure,
                        std::string_view args) {
  XdrWriter w;
  w.u32(xid);
  w.u32(kCall);
  w.u32(kRpcVersion);
  w.u32(program);
  w.u32(version);
  w.u32(procedure);
  w.u32(kAuthNone);  // credential
  // An empty body: each credential or verifier is a flavour followed by a length.
  w.u32(0);
  w.u32(kAuthNone);  // verifier
  w.u32(0);
  w.raw(args);
  return w.take();
}

// results is a view that owns no bytes, so keep the record while using it. It is set only on
// Success.
ReplyHeader parseReply(std::string_view record, std::uint32_t& xid, std::string_view& results) {
  XdrReader r(record);
  xid = r.u32();
  if (r.u32() != kReply || !r.ok()) return ReplyHeader::Malformed;
  const std::uint32_t replyStat = r.u32();
  if (!r.ok()) return ReplyHeader::Malformed;
  if (replyStat == kMsgDenied) return ReplyHeader::Denied;
  if (replyStat != kMsgAccepted) return ReplyHeader::Malformed;
  r.u32();  // the verifier
  r.opaque(kMaxAuthBytes);
  const std::uint32_t acceptStat = r.u32();
  if (!r.ok()) return ReplyHeader::Malformed;
  if (acceptStat != static_cast<std::uint32_t>(AcceptStat::Success)) return ReplyHeader::NotAccepted;
  results = r.rest();
  return ReplyHeader::Success;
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

// The range of versions served travels as the results, lowest first.
std::string programMismatchReply(std::uint32_t xid, std::uint32_t low, std::uint32_t high) {
  XdrWriter w;
  w.u32(low);
  w.u32(high);
  return acceptedReply(xid, AcceptStat::ProgramMismatch, w.take());
}

std::string rpcVersionMismatch(std::uint32_t xid) {
  XdrWriter w;
  replyHeader(w, xid);
  w.u32(kMsgDenied);
  w.u32(kRpcMismatch);
  // Lowest and highest RPC version supported, both 2.
  w.u32(kRpcVersion);
  w.u32(kRpcVersion);
  return w.take();
}

std::string credentialRefused(std::uint32_t xid) {
  XdrWriter w;
  replyHeader(w, xid);
  w.u32(kMsgDenied);
  w.u32(kAuthError);
  w.u32(kAuthRejectedCredential);
  return w.take();
}

// Any header but BadCredential gets the version answer, so call this only for the two refusals,
// not for Malformed.
std::string deniedReply(CallHeader header, std::uint32_t xid) {
  return header == CallHeader::BadCredential ? credentialRefused(xid) : rpcVersionMismatch(xid);
}

}  // namespace rpc
