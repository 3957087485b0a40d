#pragma once
// VXI-11's core and abort channels over the simulated instrument. Each link is a conversation of
// its own with the instrument, like a raw-socket connection: it shares the settings, the sweep,
// the error queue and the status registers with every other link and connection. Calls arrive
// as decoded RPC calls with the connection that carried them; a call that must wait (a read for
// a reply still to come, an I/O refused while another link holds the lock) is kept and looked at
// again by resume() until it can be answered or its time is up.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "instrument/conversation.h"
#include "instrument/instrument.h"
#include "rpc/rpc_message.h"
#include "rpc/vxi11_protocol.h"
#include "vxi11/core_arguments.h"

namespace sim::vxi11 {

// The protocol's numbers, shared with the VISA library's client.
using namespace ::vxi11;

// What a call gives the connection that carried it.
struct CallResult {
  enum Kind {
    Reply,  // record is the reply (not yet framed)
    Wait,   // look again with resume() at the latest at wakeAt, or when anything happens
    Drop,   // the arguments were garbage: the connection cannot be trusted any more
  } kind = Reply;
  std::string record;
  bool closeAfter = false;  // the reply is the last thing sent on the connection
  double wakeAt = 0;
};

// Links open at once, over all connections, and on one connection: no client can take them all.
constexpr std::size_t kMaxLinks = 64;
constexpr std::size_t kMaxLinksPerConnection = 16;

class CoreChannel {
 public:
  CoreChannel(Instrument& inst, OutputBudget& budget);
  ~CoreChannel();
  void setAbortPort(std::uint16_t port) { abortPort_ = port; }
  // Told each line a link receives ("<") and each piece of reply it sends (">"), as the raw
  // socket's traffic is logged; the link's conversation id names it.
  using TrafficLog = std::function<void(int id, const char* direction, const std::string& bytes)>;
  void setTrafficLog(TrafficLog log) { log_ = std::move(log); }

  CallResult call(int connection, const rpc::RpcCall& call, double now);
  // The waiting call of connection, looked at again; Wait again while it cannot be answered.
  CallResult resume(int connection, double now);
  bool waiting(int connection) const { return waiting_.count(connection) > 0; }
  // A device_abort from the abort channel.
  std::string abortCall(const rpc::RpcCall& call);

  // Runs every link's conversation that is due; when one next is.
  double runLinks(double now);
  // A sweep started or ended: every link looks again.
  void wakeLinks(double now);
  // The connection is gone: its links go, and with them any lock they held.
  void connectionClosed(int connection);

  std::size_t links() const { return links_.size(); }
  std::int32_t lockHolder() const { return lockHolder_; }

 private:
  struct Link;
  struct Pending {
    rpc::RpcCall call;
    double lockDeadline = 0;
    double ioDeadline = 0;
    std::int32_t lid = 0;
    bool started = false;
    bool aborted = false;
    bool unterminatedReported = false;
  };
  CallResult handle(int connection, Pending& p, double now);
  CallResult createLink(int connection, const Pending& p, const Args& a, double now);
  CallResult deviceWrite(const Pending& p, const Args& a, Link& link, double now);
  CallResult deviceRead(Pending& p, const Args& a, Link& link, double now);
  Link* find(std::int32_t lid);
  Link* ownLink(int connection, std::int32_t lid);  // null unless connection created it
  std::size_t linksOf(int connection) const;
  void destroy(std::int32_t lid);

  Instrument& inst_;
  OutputBudget& budget_;
  std::uint16_t abortPort_ = 0;
  TrafficLog log_;
  std::map<std::int32_t, std::unique_ptr<Link>> links_;
  std::map<int, Pending> waiting_;  // by connection: one call at a time on each
  std::int32_t nextLid_ = 1;
  std::int32_t lockHolder_ = 0;  // 0: nobody holds the lock
};

}  // namespace sim::vxi11
