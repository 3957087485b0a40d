#pragma once
// ONC RPC version 2 messages (RFC 5531): the header of a call, and the replies a server sends.
// Credentials are checked for their flavour only: AUTH_NONE and AUTH_SYS, what VXI-11 and
// portmapper clients send, are taken; nothing here is granted by them. Verifiers are read past.
#include <cstdint>
#include <string>
#include <string_view>

namespace rpc {

struct RpcCall {
  std::uint32_t xid = 0;
  std::uint32_t program = 0;
  std::uint32_t version = 0;
  std::uint32_t procedure = 0;
  std::string args;  // the procedure's XDR arguments
};

enum class CallHeader {
  Call,             // call is filled in
  WrongRpcVersion,  // a call for another RPC version: answer deniedReply(header, call.xid)
  BadCredential,    // a credential flavour this server does not take: answer deniedReply too
  Malformed,        // not a call, or cut short: the stream carrying it cannot be trusted
};

CallHeader parseCall(std::string_view record, RpcCall& call);

enum class AcceptStat : std::uint32_t {
  Success = 0,
  ProgramUnavailable = 1,
  ProgramMismatch = 2,
  ProcedureUnavailable = 3,
  GarbageArguments = 4,
  SystemError = 5,
};

// An accepted call's reply: results are the procedure's XDR results (for Success).
std::string acceptedReply(std::uint32_t xid, AcceptStat stat, std::string_view results = {});
// The program is here, but not in this version.
std::string programMismatchReply(std::uint32_t xid, std::uint32_t low, std::uint32_t high);
// A call for an RPC version other than 2.
std::string rpcVersionMismatch(std::uint32_t xid);
// MSG_DENIED with AUTH_ERROR: the credential's flavour is not one this server takes.
std::string credentialRefused(std::uint32_t xid);
// The reply to a call parseCall did not accept (WrongRpcVersion or BadCredential).
std::string deniedReply(CallHeader header, std::uint32_t xid);

// A client's call: AUTH_NONE credential and verifier, then the procedure's XDR arguments.
std::string callMessage(std::uint32_t xid, std::uint32_t program, std::uint32_t version, std::uint32_t procedure,
                        std::string_view args);

enum class ReplyHeader {
  Success,      // accepted and run: results holds the procedure's XDR results
  NotAccepted,  // accepted but not run (program, version or procedure unavailable, garbage, error)
  Denied,       // refused: wrong RPC version or credential
  Malformed,    // not a reply, or cut short
};

// A client's view of a reply record; xid is read whatever the outcome (but Malformed).
ReplyHeader parseReply(std::string_view record, std::uint32_t& xid, std::string_view& results);

constexpr std::uint32_t kRpcVersion = 2;

}  // namespace rpc
