#pragma once
// The client side of a VXI-11 link: the portmapper lookup of the core channel, create_link, the
// core calls VISA operations map to, and destroy_link. Each call is one ONC RPC over the core
// channel's TCP connection, bounded by the operation's deadline.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "deadline.h"
#include "net.h"
#include "resource_name.h"
#include "rpc/record_marking.h"
#include "socket_transport.h"
#include "transport.h"
#include "visa.h"

namespace visa {

struct Vxi11Link {
  net::Socket core = net::kNoSocket;
  std::int32_t lid = 0;
  std::uint32_t maxRecvSize = 0;  // the largest device_write the device takes
  std::uint16_t abortPort = 0;
  std::uint32_t lastXid = 0;
  // A call given up before its reply came: the device may still be at work on it, and the core
  // channel serves one call at a time, so the next call first aborts it (device_abort on the
  // abort channel). Its reply, when it comes, is known by its xid and dropped.
  bool replyOwed = false;
  std::uint32_t owedXid = 0;
  // Reply bytes not yet taken: a reply that came after its call timed out is read and dropped by
  // the next call, so the stream stays in step.
  std::optional<rpc::RecordReader> replies;
  std::string pending;
  // A call whose record went out only in part (its timeout came while the device was not
  // reading): the device would take the next record's bytes as the rest of it, so the link cannot
  // go on and every later call fails as a lost connection.
  bool torn = false;
  ReplyWait replyWait;
};

// The arguments of a portmapper GETPORT for the VXI-11 core channel over TCP.
std::string coreGetPortArgs();

// Finds the core channel through the host's portmapper, connects and creates a link to the
// device; lockDevice asks the device's own lock, waiting up to lockTimeoutMs for it.
ViStatus vxi11Open(const Resource& rsrc, bool lockDevice, std::uint32_t lockTimeoutMs, const Deadline& deadline,
                   Vxi11Link& link);
// destroy_link (waiting a moment for its answer), then the connection is closed.
void vxi11Close(Vxi11Link& link);

// device_write in pieces of the link's size, END with the last when end is set.
ViStatus vxi11Write(Vxi11Link& link, const unsigned char* data, std::size_t len, bool end, const Deadline& deadline,
                    std::size_t& sent);

// One device_read of at most len bytes.
ViStatus vxi11Read(Vxi11Link& link, unsigned char* buf, std::size_t len, int termChar, const Deadline& deadline,
                   std::size_t& got, ReadEnd& how);

ViStatus vxi11ReadStb(Vxi11Link& link, const Deadline& deadline, std::uint8_t& stb);
ViStatus vxi11Trigger(Vxi11Link& link, const Deadline& deadline);
ViStatus vxi11Clear(Vxi11Link& link, const Deadline& deadline);
// device_remote when remote, else device_local.
ViStatus vxi11RemoteLocal(Vxi11Link& link, bool remote, const Deadline& deadline);
// device_lock, waiting for it up to the deadline when wait is set.
ViStatus vxi11Lock(Vxi11Link& link, bool wait, const Deadline& deadline);
ViStatus vxi11Unlock(Vxi11Link& link, const Deadline& deadline);

}  // namespace visa
