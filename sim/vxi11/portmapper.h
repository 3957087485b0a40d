#pragma once
// The portmapper (program 100000, version 2) as far as a VXI-11 client needs it: NULL, GETPORT
// and DUMP answered from a fixed table. SET and UNSET are refused (nothing registers here), and
// CALLIT is not offered: over UDP it would let anyone bounce calls off this host.
#include <cstdint>
#include <span>
#include <string>

#include "rpc/rpc_message.h"
#include "rpc/vxi11_protocol.h"
#include "rpc/vxi11_structures.h"

namespace sim::vxi11 {

// The protocol's numbers and structures (PortMapping), shared with the VISA library's client.
using namespace ::vxi11;

// The reply record to a call for the portmapper program (any version; rpcbind's 3 and 4 get a
// version mismatch, which sends their clients back to 2). Empty when the arguments are garbage.
std::string answerPortmap(const rpc::RpcCall& call, std::span<const PortMapping> table);

}  // namespace sim::vxi11
