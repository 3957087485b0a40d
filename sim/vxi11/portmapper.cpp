/*
 * Answers one portmapper call from the table it is given and keeps no state between calls: the
 * procedure's arguments are decoded, its result is written, and the result goes out in an accepted
 * reply.
 */
#include "vxi11/portmapper.h"

#include "rpc/vxi11_protocol.h"
#include "rpc/vxi11_structures.h"
#include "rpc/xdr.h"

namespace sim::vxi11 {

std::string answerPortmap(const rpc::RpcCall& call, std::span<const PortMapping> table) {
  using rpc::AcceptStat;
  if (call.version != kPortmapVersion) return rpc::programMismatchReply(call.xid, kPortmapVersion, kPortmapVersion);
  rpc::XdrReader args(call.args);
  rpc::XdrWriter result;
  switch (call.procedure) {
    case kPortmapNull: break;
    case kPortmapSet:
    case kPortmapUnset: {
      PortMapping ignored;
      if (!decode(args, ignored)) return {};
      result.boolean(false);
      break;
    }
    case kPortmapGetPort: {
      PortMapping asked;  // its port field is unused
      if (!decode(args, asked)) return {};
      // 0 tells the client that the program is not registered. The loop does not stop at a match,
      // so of several matching entries the last one's port is returned.
      std::uint32_t port = 0;
      for (const PortMapping& m : table)
        if (m.program == asked.program && m.version == asked.version && m.protocol == asked.protocol) port = m.port;
      result.u32(port);
      break;
    }
    case kPortmapDump:
      for (const PortMapping& m : table) {
        result.boolean(true);  // another entry follows
        encode(result, m);
      }
      // Ends the list; for an empty table this is the whole result.
      result.boolean(false);
      break;
    default: return rpc::acceptedReply(call.xid, AcceptStat::ProcedureUnavailable);
  }
  return rpc::acceptedReply(call.xid, AcceptStat::Success, result.take());
}

}  // namespace sim::vxi11
