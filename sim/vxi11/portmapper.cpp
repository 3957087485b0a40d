#include "vxi11/portmapper.h"

#include "rpc/vxi11_protocol.h"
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
    case kPortmapUnset:
      for (int i = 0; i < 4; ++i) args.u32();  // a mapping
      if (!args.ok()) return {};
      result.boolean(false);
      break;
    case kPortmapGetPort: {
      const std::uint32_t program = args.u32(), version = args.u32(), protocol = args.u32();
      args.u32();  // the port field of the question is unused
      if (!args.ok()) return {};
      std::uint32_t port = 0;
      for (const PortMapping& m : table)
        if (m.program == program && m.version == version && m.protocol == protocol) port = m.port;
      result.u32(port);
      break;
    }
    case kPortmapDump:
      for (const PortMapping& m : table) {
        result.boolean(true);  // another entry follows
        result.u32(m.program);
        result.u32(m.version);
        result.u32(m.protocol);
        result.u32(m.port);
      }
      result.boolean(false);
      break;
    default: return rpc::acceptedReply(call.xid, AcceptStat::ProcedureUnavailable);
  }
  return rpc::acceptedReply(call.xid, AcceptStat::Success, result.take());
}

}  // namespace sim::vxi11
