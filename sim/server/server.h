#pragma once
// The servers of one instrument: the SCPI raw socket and VXI-11 (core channel, abort channel,
// and the portmapper over TCP and UDP that clients ask for the core channel's port). Any number
// of connections, each with its own framing and output queue. One thread, one poll loop.
#include <memory>
#include <string>
#include <vector>

#include "instrument/instrument.h"
#include "net.h"
#include "rpc/record_marking.h"
#include "rpc/rpc_message.h"
#include "scpi/result.h"
#include "server/options.h"
#include "vxi11/core_channel.h"

namespace sim {

class Server {
 public:
  Server(Instrument& inst, Options options);
  ~Server();
  // Binds what the options ask for: -200 with the reason when the raw socket or the core channel
  // cannot listen; a portmapper that cannot bind only leaves portmapperProblem() set.
  Result<> listen();
  int boundPort() const { return port_; }
  int corePort() const { return corePort_; }  // 0: VXI-11 off
  int abortPort() const { return abortPort_; }
  int portmapperPort() const { return portmapperPort_; }  // 0: not served
  const std::string& portmapperProblem() const { return portmapperProblem_; }
  // Serves until stopRequested() says so; it is asked after every wait (see stop_request.h).
  void serve(bool (*stopRequested)());

 private:
  enum class Kind { Scpi, Core, Abort, Portmap };
  struct Connection;
  struct Listener {
    net::Socket socket;
    Kind kind;
  };
  sockaddr_storage addressWithPort(int port) const;  // the --listen address
  // The port it is bound to.
  Result<int> openListener(Kind kind, int port);
  void openPortmapper();
  void accept(const Listener& l);
  void readFrom(Connection& c, double now);
  void readOrClose(Connection& c, double now);
  void acceptOrWait(const Listener& l);
  void writeTo(Connection& c, double now);
  // VXI-11 and the portmapper (rpc_endpoints.cpp).
  void readRecords(Connection& c, double now);
  void handleRecords(Connection& c, double now);
  void answer(Connection& c, const vxi11::CallResult& r, double now);
  void resumeCall(Connection& c, double now);
  void serveDatagrams();
  std::string answerPortmapCall(const rpc::RpcCall& call) const;
  void closeConnection(Connection& c);
  void log(int id, const char* dir, const std::string& text);

  bool accepting(double now) const;
  void makeRoomForOne(double now);  // closes the longest-idle connection when all slots are taken

  Instrument& inst_;
  Options options_;
  sockaddr_storage address_{};
  int addressLen_ = 0;
  std::vector<Listener> listeners_;  // the raw socket's first
  net::Socket portmapDatagrams_ = net::kNoSocket;
  int port_ = 0;
  int corePort_ = 0;
  int abortPort_ = 0;
  int portmapperPort_ = 0;
  std::string portmapperProblem_;
  int nextId_ = 1;
  std::vector<std::unique_ptr<Connection>> conns_;
  OutputBudget budget_;   // unsent replies of all connections
  MemoryCharge replies_;  // kMaxReplyMemory, set aside from the memory budget
  std::unique_ptr<vxi11::CoreChannel> core_;
  double acceptPausedUntil_ = 0;  // out of descriptors: accept again then, or when one closes
};

// A line longer than this is refused (-363) instead of being buffered.
constexpr size_t kMaxLineBytes = 64 * 1024;
// The largest record the abort channel and the portmapper read (their calls are a few words).
constexpr size_t kMaxSmallRecordBytes = 1024;
// Received RPC bytes held while a call waits: past this the socket is not read.
constexpr size_t kMaxHeldRpcBytes = 64 * 1024;
// Connections open at once, raw and VXI-11 together. A client that comes when all are taken is
// served at once: a connection is closed to make room, so that idle or half-sent connections
// cannot lock newcomers out. The one that has been idle longest (nothing received or sent) of
// those that never sent a whole line or call goes first; if every connection has, the one idle
// longest of all.
constexpr size_t kMaxConnections = 256;
// Connections the system completes and queues before vnasim accepts them. A client that opens a
// connection per command connects faster than one turn of the server loop: the queue is drained
// whole on each wake-up, and must hold a burst meanwhile, or the system drops the client's SYN
// and its connect waits a second for the retransmission. The system caps it (Linux:
// net.core.somaxconn, 4096 by default); connections beyond kMaxConnections still make room as
// above once accepted.
constexpr int kListenBacklog = SOMAXCONN;
// TCP keepalive on every accepted connection: a peer that vanished without a word (and with it a
// VXI-11 lock it held, its links and its slot) is noticed within idle + interval x probes, 90 s
// (Windows sends 10 probes: 130 s).
constexpr int kKeepAliveIdleSeconds = 30;
constexpr int kKeepAliveIntervalSeconds = 10;
constexpr int kKeepAliveProbes = 6;
// What replies and received lines may hold at most, set aside from the memory budget at start:
// the large replies of all connections together, and each connection's small replies, unsent
// output and lines waiting to run.
constexpr size_t kMaxReplyMemory =
    kMaxTotalOutputBytes + kMaxConnections * (kAlwaysAllowedReplyBytes + kMaxQueuedOutputBytes + kMaxQueuedLineBytes);
// What the log (-v) shows of one line or reply: control bytes escaped, and cut past this.
constexpr size_t kMaxLogChars = 200;

}  // namespace sim
