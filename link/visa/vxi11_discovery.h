#pragma once
// VXI-11 instruments on the local networks: a portmapper GETPORT for the core channel is broadcast
// on every broadcast-capable interface, and each host that answers with a port has one.
#include <cstdint>
#include <string>
#include <vector>

namespace visa {

// The canonical names ("TCPIP0::192.0.2.17::inst0::INSTR") of the hosts that answered within
// waitMs, in the order they answered; a host on several of the networks may answer more than once.
std::vector<std::string> discoverVxi11(std::uint32_t waitMs);

// How long viFindRsrc listens for answers: S11VISA_BROADCAST_MS (0 to 10000), 0 (no broadcast)
// when unset or not a number.
std::uint32_t broadcastWaitMs();

}  // namespace visa
