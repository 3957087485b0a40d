/*
 * Broadcasts one portmapper GETPORT call over UDP and turns the answers that arrive within the
 * wait into resource names. discoverVxi11 sends and listens on a single socket, and
 * answersWithPort decides which datagrams count. No link is opened here: the port answered only
 * shows that a host has a core channel, and the name carries the host's address alone.
 */
#include "vxi11_discovery.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "deadline.h"
#include "net.h"
#include "rpc/rpc_message.h"
#include "rpc/vxi11_protocol.h"
#include "rpc/xdr.h"
#include "vxi11_client.h"

namespace visa {
namespace {

constexpr std::uint16_t kPortmapPort = 111;
constexpr std::uint32_t kMaxWaitMs = 10000;
constexpr std::uint32_t kDiscoveryXid = 0x53313156;  // any number; the replies carry it back

// The message goes out bare, without the frameRecord the TCP client adds, since a datagram is
// already one whole message.
std::string getPortCall() {
  return rpc::callMessage(kDiscoveryXid, vxi11::kPortmapProgram, vxi11::kPortmapVersion, vxi11::kPortmapGetPort,
                          coreGetPortArgs());
}

// A host that answered the call with a port for the core channel.
bool answersWithPort(const char* reply, std::size_t len) {
  std::uint32_t xid = 0;
  std::string_view results;
  if (rpc::parseReply(std::string_view(reply, len), xid, results) != rpc::ReplyHeader::Success) return false;
  if (xid != kDiscoveryXid) return false;
  rpc::XdrReader r(results);
  std::uint32_t port = r.u32();
  return r.ok() && port > 0 && port <= 65535;
}

}  // namespace

std::uint32_t broadcastWaitMs() {
  const char* text = std::getenv("S11VISA_BROADCAST_MS");
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  unsigned long ms = std::strtoul(text, &end, 10);
  // The whole text must be a number: "200ms" stops at the m and gives 0, while "15000" is read and
  // then cut to 10000.
  if (*end != '\0') return 0;
  return ms > kMaxWaitMs ? kMaxWaitMs : static_cast<std::uint32_t>(ms);
}

std::vector<std::string> discoverVxi11(std::uint32_t waitMs) {
  std::vector<std::string> found;
  if (waitMs == 0 || !net::startup()) return found;
  std::vector<sockaddr_in> targets = net::broadcastAddresses();
  if (targets.empty()) return found;
  net::Socket s = net::openDatagram(AF_INET);
  if (s == net::kNoSocket) return found;
  net::allowBroadcast(s);
  const std::string call = getPortCall();
  for (sockaddr_in to : targets) {
    to.sin_port = htons(kPortmapPort);
    sockaddr_storage any{};
    std::memcpy(&any, &to, sizeof to);
    net::sendDatagram(s, call.data(), call.size(), any, sizeof to);
  }
  Deadline deadline = Deadline::after(waitMs);
  while (!deadline.expired()) {
    // The time left is taken anew on each pass, so answers, wanted or not, never stretch the
    // listening beyond waitMs. A timeout or a failed wait ends it with what was found so far.
    if (net::waitFor(s, false, deadline.remainingMs()) <= 0) break;
    char reply[512];
    std::size_t got = 0;
    sockaddr_storage from{};
    int fromLen = 0;
    if (net::receiveDatagram(s, reply, sizeof reply, got, from, fromLen) != net::Status::Ok) continue;
    if (from.ss_family != AF_INET || !answersWithPort(reply, got)) continue;
    char host[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in&>(from).sin_addr, host, sizeof host);
    char name[64];
    std::snprintf(name, sizeof name, "TCPIP0::%s::inst0::INSTR", host);
    found.emplace_back(name);
  }
  net::closeSocket(s);
  return found;
}

}  // namespace visa
