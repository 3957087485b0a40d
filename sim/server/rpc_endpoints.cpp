// The server's VXI-11 side: records in, calls to the core channel, the abort channel or the
// portmapper, replies out; and the portmapper's UDP socket.
#include <limits>

#include "rpc/rpc_message.h"
#include "rpc/vxi11_protocol.h"
#include "server/connection.h"
#include "server/server.h"
#include "vxi11/portmapper.h"

namespace sim {
namespace {

constexpr size_t kMaxDatagramBytes = 8192;
// Datagrams answered per turn of the loop, so that a flood cannot starve the connections.
constexpr int kDatagramsPerTurn = 32;

}  // namespace

void Server::openPortmapper() {
  sockaddr_storage addr = addressWithPort(options_.portmapperPort);
  const Result<int> bound = openListener(Kind::Portmap, options_.portmapperPort);
  if (!bound) {
    portmapperProblem_ = bound.failure().detail;
    return;
  }
  net::Socket udp = net::openDatagram(addr.ss_family);
  if (udp == net::kNoSocket || !net::bindDatagram(udp, reinterpret_cast<sockaddr*>(&addr), addressLen_)) {
    portmapperProblem_ = "cannot bind UDP " + options_.listen + ":" + std::to_string(options_.portmapperPort) + ": " +
                         net::lastErrorText();
    net::closeSocket(udp);
    net::closeSocket(listeners_.back().socket);
    listeners_.pop_back();
    return;
  }
  portmapDatagrams_ = udp;
  portmapperPort_ = *bound;
}

void Server::readRecords(Connection& c, double now) {
  char buf[16384];
  size_t n = 0;
  net::Status st = net::receiveSome(c.socket, buf, sizeof buf, n);
  if (st == net::Status::WouldBlock) return;
  if (st != net::Status::Ok) {
    if (c.records.midRecord() || !c.in.empty()) log(c.conv.id, "--", "record cut short by the peer");
    return closeConnection(c);
  }
  if (options_.quickAck) net::acknowledgeAtOnce(c.socket);
  c.in.append(buf, n);
  c.lastActive = now;
  handleRecords(c, now);
}

void Server::handleRecords(Connection& c, double now) {
  // One call at a time per connection: the next waits in c.in while one is not answered.
  while (!c.callWaiting && !c.closing && !c.in.empty() && !c.conv.backlogged()) {
    size_t used = 0;
    const rpc::RecordReader::State st = c.records.feed(c.in.data(), c.in.size(), used);
    c.in.erase(0, used);
    if (st == rpc::RecordReader::State::TooLarge) {
      log(c.conv.id, "--", "record larger than vnasim accepts; closing");
      return closeConnection(c);
    }
    if (st == rpc::RecordReader::State::NeedMore) return;
    const std::string record = c.records.takeRecord();
    c.spoke = true;
    rpc::RpcCall call;
    const rpc::CallHeader header = rpc::parseCall(record, call);
    if (header == rpc::CallHeader::Malformed) {
      log(c.conv.id, "--", "malformed RPC record; closing");
      return closeConnection(c);
    }
    vxi11::CallResult r;
    if (header != rpc::CallHeader::Call) {
      r.record = rpc::deniedReply(header, call.xid);
    } else if (c.kind == Kind::Core) {
      if (options_.verbose) log(c.conv.id, "<", vxi11::coreProcedureName(call.procedure));
      r = core_->call(c.conv.id, call, now);
    } else {
      r.record = c.kind == Kind::Abort ? core_->abortCall(call) : answerPortmapCall(call);
      if (r.record.empty()) r.kind = vxi11::CallResult::Drop;
    }
    answer(c, r, now);
  }
}

std::string Server::answerPortmapCall(const rpc::RpcCall& call) const {
  if (call.program != vxi11::kPortmapProgram) return rpc::acceptedReply(call.xid, rpc::AcceptStat::ProgramUnavailable);
  const auto core = static_cast<std::uint32_t>(corePort_);
  const vxi11::PortMapping table[] = {
      {vxi11::kPortmapProgram, vxi11::kPortmapVersion, vxi11::kProtocolTcp,
       static_cast<std::uint32_t>(portmapperPort_)},
      {vxi11::kPortmapProgram, vxi11::kPortmapVersion, vxi11::kProtocolUdp,
       static_cast<std::uint32_t>(portmapperPort_)},
      {vxi11::kCoreProgram, vxi11::kVxi11Version, vxi11::kProtocolTcp, core},
  };
  return vxi11::answerPortmap(call, table);
}

void Server::answer(Connection& c, const vxi11::CallResult& r, double now) {
  switch (r.kind) {
    case vxi11::CallResult::Drop: log(c.conv.id, "--", "garbage arguments; closing"); return closeConnection(c);
    case vxi11::CallResult::Wait:
      c.callWaiting = true;
      c.wakeAt = r.wakeAt;
      return;
    case vxi11::CallResult::Reply:
      c.callWaiting = false;
      c.conv.queue({rpc::frameRecord(r.record), now, r.closeAfter});
      return;
  }
}

void Server::resumeCall(Connection& c, double now) {
  const vxi11::CallResult r = core_->resume(c.conv.id, now);
  answer(c, r, now);
  if (!c.callWaiting) handleRecords(c, now);  // calls that came meanwhile
}

void Server::serveDatagrams() {
  char buf[kMaxDatagramBytes];
  for (int i = 0; i < kDatagramsPerTurn; ++i) {
    size_t n = 0;
    sockaddr_storage from{};
    int fromLen = 0;
    if (net::receiveDatagram(portmapDatagrams_, buf, sizeof buf, n, from, fromLen) != net::Status::Ok) return;
    rpc::RpcCall call;
    const rpc::CallHeader header = rpc::parseCall(std::string_view(buf, n), call);
    if (header == rpc::CallHeader::Malformed) continue;  // not a call: no answer, as UDP servers do
    // A datagram's source can be forged: over UDP only what a VXI-11 client asks is answered
    // (GETPORT, and NULL), and never with more bytes than came, so that nobody can aim a larger
    // reply at another host through vnasim.
    if (header == rpc::CallHeader::Call && call.program == vxi11::kPortmapProgram &&
        call.procedure != vxi11::kPortmapNull && call.procedure != vxi11::kPortmapGetPort)
      continue;
    const std::string reply =
        header == rpc::CallHeader::Call ? answerPortmapCall(call) : rpc::deniedReply(header, call.xid);
    if (!reply.empty() && reply.size() <= n)
      net::sendDatagram(portmapDatagrams_, reply.data(), reply.size(), from, fromLen);
  }
}

}  // namespace sim
