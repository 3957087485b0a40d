#include "server/server.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>
#include <new>
#include <utility>

#include "net.h"
#include "platform/platform.h"
#include "scpi/printable.h"
#include "server/connection.h"

namespace sim {
namespace {

double monotonicSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool isLoopback(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET) return (ntohl(reinterpret_cast<const sockaddr_in&>(a).sin_addr.s_addr) >> 24) == 127;
  if (a.ss_family == AF_INET6) {
    const in6_addr& x = reinterpret_cast<const sockaddr_in6&>(a).sin6_addr;
    return IN6_IS_ADDR_LOOPBACK(&x);
  }
  return false;
}

// Printable summary of a reply for the log: binary bytes as dots, long ones cut.
std::string summary(const std::string& bytes) {
  std::string s;
  for (char c : bytes.substr(0, 60)) s += (c >= 32 && c < 127) ? c : (c == '\n' ? ' ' : '.');
  if (bytes.size() > 60) s += "...";
  return s;
}

}  // namespace

Server::Server(Instrument& inst, Options options)
    : inst_(inst), options_(std::move(options)), replies_(inst.memory().hold(MemoryUse::Replies, kMaxReplyMemory)) {
  if (options_.verbose) inst_.memory().onRefusal([this](const std::string& line) { log(0, "--", line); });
}

Server::~Server() {
  inst_.memory().onRefusal(nullptr);
  for (auto& c : conns_) net::closeSocket(c->socket);
  for (const Listener& l : listeners_) net::closeSocket(l.socket);
  net::closeSocket(portmapDatagrams_);
}

Result<> Server::listen() {
  if (!net::startup()) return Failure{kExecutionError, "the socket layer cannot start: " + net::lastErrorText()};
  if (inet_pton(AF_INET, options_.listen.c_str(), &reinterpret_cast<sockaddr_in&>(address_).sin_addr) == 1) {
    address_.ss_family = AF_INET;
    addressLen_ = sizeof(sockaddr_in);
  } else if (inet_pton(AF_INET6, options_.listen.c_str(), &reinterpret_cast<sockaddr_in6&>(address_).sin6_addr) == 1) {
    address_.ss_family = AF_INET6;
    addressLen_ = sizeof(sockaddr_in6);
  } else {
    return Failure{kExecutionError, "--listen needs a numeric IPv4 or IPv6 address, not " + options_.listen};
  }
  if (!isLoopback(address_) && !options_.allowRemote)
    return Failure{kExecutionError, options_.listen + " is not a loopback address; add --allow-remote to listen there"};
  const Result<int> scpi = openListener(Kind::Scpi, options_.port);
  if (!scpi) return scpi.failure();
  port_ = *scpi;
  if (!options_.vxi11) return {};
  const Result<int> core = openListener(Kind::Core, options_.vxi11Port);
  if (!core)
    return Failure{
        core.failure().code,
        core.failure().detail + " (the VXI-11 core channel; --vxi11-port moves it, --no-vxi11 turns VXI-11 off)"};
  corePort_ = *core;
  const Result<int> abort = openListener(Kind::Abort, 0);
  if (!abort) return abort.failure();
  abortPort_ = *abort;
  core_ = std::make_unique<vxi11::CoreChannel>(inst_, budget_);
  core_->setAbortPort(static_cast<std::uint16_t>(abortPort_));
  if (options_.verbose) {
    core_->setTrafficLog([this](int id, const char* direction, const std::string& bytes) {
      const bool reply = direction[0] == '>';
      log(id, direction, reply ? summary(bytes) + " (" + std::to_string(bytes.size()) + " bytes)" : bytes);
    });
  }
  if (options_.portmapperPort > 0) openPortmapper();
  return {};
}

void Server::log(int id, const char* dir, const std::string& text) {
  if (!options_.verbose) return;
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  const long ms = static_cast<long>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  const std::tm t = localTime(seconds);
  // What a client sent reaches the operator's terminal: never its control bytes (an escape
  // sequence could forge a log line or retitle the window), and not 64 KiB of it.
  bool cut = false;
  std::string shown = printableAscii(text, kMaxLogChars, &cut);
  if (cut) shown += " (cut: " + std::to_string(text.size()) + " bytes)";
  std::fprintf(stderr, "%02d:%02d:%02d.%03ld #%d %s %s\n", t.tm_hour, t.tm_min, t.tm_sec, ms, id, dir, shown.c_str());
}

bool Server::accepting(double now) const { return now >= acceptPausedUntil_; }

void Server::makeRoomForOne(double now) {
  size_t open = 0;
  Connection* idlest = nullptr;
  for (auto& c : conns_) {
    if (c->closing) continue;
    ++open;
    // A connection that has never said anything whole is no client to keep: a flood of new
    // connections must not push out a client that is working.
    const bool before = idlest == nullptr || (idlest->spoke && !c->spoke) ||
                        (idlest->spoke == c->spoke && c->lastActive < idlest->lastActive);
    if (before) idlest = c.get();
  }
  if (open < kMaxConnections || idlest == nullptr) return;
  char idle[32];
  std::snprintf(idle, sizeof idle, "%.1f", now - idlest->lastActive);
  log(idlest->conv.id, "--", std::string("closed to make room for a new client (idle ") + idle + " s)");
  closeConnection(*idlest);
}

sockaddr_storage Server::addressWithPort(int port) const {
  sockaddr_storage addr = address_;
  const auto p = htons(static_cast<uint16_t>(port));
  if (addr.ss_family == AF_INET) reinterpret_cast<sockaddr_in&>(addr).sin_port = p;
  else reinterpret_cast<sockaddr_in6&>(addr).sin6_port = p;
  return addr;
}

Result<int> Server::openListener(Kind kind, int port) {
  sockaddr_storage addr = addressWithPort(port);
  net::Socket s = net::openStream(addr.ss_family);
  if (s == net::kNoSocket || !net::listenOn(s, reinterpret_cast<sockaddr*>(&addr), addressLen_, kListenBacklog)) {
    Failure cannot{kExecutionError,
                   "cannot listen on " + options_.listen + ":" + std::to_string(port) + ": " + net::lastErrorText()};
    net::closeSocket(s);
    return cannot;
  }
  listeners_.push_back({s, kind});
  return net::localPort(s);
}

void Server::accept(const Listener& l) {
  // Out of descriptors, the listening socket stays readable; trying again at once would spin.
  constexpr double kDescriptorRetryS = 1.0;
  const double now = monotonicSeconds();
  for (;;) {
    net::Socket socket = net::kNoSocket;
    net::Status st = net::acceptOne(l.socket, socket);
    if (st != net::Status::Ok) {
      if (st == net::Status::NoDescriptors) {
        log(0, "--", "cannot accept: " + net::lastErrorText() + "; waiting for a connection to close");
        acceptPausedUntil_ = monotonicSeconds() + kDescriptorRetryS;
      }
      return;
    }
    int id = nextId_++;
    if (l.kind == Kind::Scpi && inst_.hangsUpOnAccept()) {
      log(id, "--", "hung up on purpose");
      net::closeSocket(socket);
      continue;
    }
    net::setNoDelay(socket, true);
    net::setKeepAlive(socket, kKeepAliveIdleSeconds, kKeepAliveIntervalSeconds, kKeepAliveProbes);
    makeRoomForOne(now);
    std::unique_ptr<Connection> c;
    try {
      c = std::make_unique<Connection>(&budget_, l.kind);
      conns_.reserve(conns_.size() + 1);
    } catch (const std::bad_alloc&) {
      net::closeSocket(socket);  // not left open with nobody to serve it
      throw;
    }
    c->socket = socket;
    c->lastActive = now;
    c->conv.id = id;
    static constexpr const char* kWhat[] = {"connected", "connected (VXI-11 core channel)",
                                            "connected (VXI-11 abort channel)", "connected (portmapper)"};
    log(id, "--", kWhat[static_cast<int>(l.kind)]);
    conns_.push_back(std::move(c));
    // What it sent before it was accepted is read now: a client whose first line waited in the
    // listen queue with a flood of connections counts as one that spoke when the flood makes room.
    readFrom(*conns_.back(), now);
  }
}

void Server::readFrom(Connection& c, double now) {
  if (c.kind != Kind::Scpi) return readRecords(c, now);
  // One receive at a time, and none while the lines already queued are more than the parser
  // holds: the rest waits in the socket, and TCP holds the client back.
  if (!c.conv.mayReceive()) return;
  char buf[16384];
  size_t n = 0;
  net::Status st = net::receiveSome(c.socket, buf, sizeof buf, n);
  if (st == net::Status::WouldBlock) return;
  if (st != net::Status::Ok) return closeConnection(c);
  if (options_.quickAck) net::acknowledgeAtOnce(c.socket);
  c.lastActive = now;
  c.lines.feed(
      std::string_view(buf, n),
      [&](std::string line) {
        c.spoke = true;
        log(c.conv.id, "<", line);
        inst_.receiveLine(c.conv, std::move(line));
        c.wakeAt = now;
      },
      [&] {
        inst_.reportOverlongLine(kMaxLineBytes);
        log(c.conv.id, "<", "(over-long line dropped)");
      },
      [&](size_t blockBytes) {
        inst_.reportFileTooLarge(blockBytes);
        log(c.conv.id, "<", "(upload of a file too large dropped)");
      });
}

// Commands catch a failed allocation themselves (-225); here one can fail while a line or call
// is being received, which leaves its framing unknown: that connection alone ends.
void Server::readOrClose(Connection& c, double now) {
  try {
    readFrom(c, now);
  } catch (const std::bad_alloc&) {
    inst_.memory().tellRefusal("memory budget: allocation failed receiving from #" + std::to_string(c.conv.id));
    log(c.conv.id, "--", "closed: no memory left to receive into");
    closeConnection(c);
  }
}

void Server::acceptOrWait(const Listener& l) {
  try {
    accept(l);
  } catch (const std::bad_alloc&) {
    log(0, "--", "no memory left for a new connection: closed");
  }
}

void Server::writeTo(Connection& c, double now) {
  while (!c.conv.out().empty() && c.conv.out().front().notBefore <= now) {
    const OutChunk& chunk = c.conv.out().front();
    if (!chunk.bytes.empty()) {
      size_t n = 0;
      net::Status st = net::sendSome(c.socket, chunk.bytes.data(), chunk.bytes.size(), n);
      if (st == net::Status::WouldBlock) return;
      if (st != net::Status::Ok) {
        c.closing = true;
        return;
      }
      if (options_.verbose)
        log(c.conv.id, ">", summary(chunk.bytes.substr(0, n)) + " (" + std::to_string(n) + " bytes)");
      c.conv.sent(n);
      c.lastActive = now;
      if (!chunk.bytes.empty()) return;
    }
    bool closeAfter = chunk.closeAfter;
    c.conv.popChunk();
    if (closeAfter) {
      log(c.conv.id, "--", "closing on purpose");
      c.closing = true;
      return;
    }
  }
}

void Server::closeConnection(Connection& c) {
  c.closing = true;
  c.conv.dropOutput();  // nobody is left to read them
}

void Server::serve(bool (*stopRequested)()) {
  std::vector<net::Watch> watches;
  std::uint64_t seenEvents = inst_.events();
  while (!stopRequested()) {
    double now = monotonicSeconds();
    budget_.largeRepliesLeft = 1;
    const double linksDue = core_ ? core_->runLinks(now) : std::numeric_limits<double>::infinity();
    for (auto& c : conns_) {
      if (c->kind == Kind::Scpi && c->wakeAt <= now && !c->conv.backlogged()) c->wakeAt = inst_.run(c->conv, now);
      if (c->callWaiting) resumeCall(*c, now);
      writeTo(*c, now);
    }
    // A sweep started or aborted by one connection: whoever waits on the sweep looks again.
    if (inst_.events() != seenEvents) {
      seenEvents = inst_.events();
      for (auto& c : conns_) c->wakeAt = now;
      if (core_) core_->wakeLinks(now);
      continue;
    }
    size_t before = conns_.size();
    std::erase_if(conns_, [&](const std::unique_ptr<Connection>& c) {
      if (!c->closing) return false;
      log(c->conv.id, "--", "closed");
      if (c->kind == Kind::Core) core_->connectionClosed(c->conv.id);
      net::closeSocket(c->socket);
      return true;
    });
    if (conns_.size() < before) acceptPausedUntil_ = 0;  // a descriptor is free again

    double next = linksDue;
    const bool listening = accepting(now);
    if (!listening && conns_.size() < kMaxConnections) next = std::min(next, acceptPausedUntil_);
    watches.clear();
    for (const Listener& l : listeners_) watches.push_back(net::Watch{l.socket, listening, false, false, false, false});
    if (portmapDatagrams_ != net::kNoSocket)
      watches.push_back(net::Watch{portmapDatagrams_, true, false, false, false, false});
    const size_t firstConnection = watches.size();
    for (auto& c : conns_) {
      // A client that does not read its replies is not read from either, so that it cannot make
      // the simulator queue output without bound; nor is one whose queued input is not run yet.
      const bool mayRead = c->kind == Kind::Scpi ? c->conv.mayReceive() : c->in.size() < kMaxHeldRpcBytes;
      net::Watch w{c->socket, !c->conv.backlogged() && mayRead, false, false, false, false};
      if (c->kind == Kind::Scpi && !c->conv.backlogged()) next = std::min(next, c->wakeAt);
      if (c->callWaiting) next = std::min(next, c->wakeAt);
      if (!c->conv.out().empty()) {
        if (c->conv.out().front().notBefore <= now) w.write = true;
        else next = std::min(next, c->conv.out().front().notBefore);
      }
      watches.push_back(w);
    }
    int waitMs = -1;
    if (std::isfinite(next)) {
      // Rounded up, so that the wait never ends just before the moment it waits for.
      double left = std::max(0.0, next - monotonicSeconds());
      waitMs = static_cast<int>(std::min(std::ceil(left * 1000.0), 3600.0 * 1000.0));
    }
    int n = net::waitForAny(watches.data(), watches.size(), waitMs);
    if (n <= 0) continue;
    now = monotonicSeconds();
    // Connections before newcomers: a line that came in with a flood of connections is read
    // before the flood is accepted, so that its client counts as one that spoke when the flood
    // makes room, and is not closed as silent.
    for (size_t i = firstConnection; i < watches.size(); ++i) {
      Connection& c = *conns_[i - firstConnection];
      const net::Watch& w = watches[i];
      if (c.closing) continue;  // closed to make room, or on purpose: nothing more is read from it
      if (w.hungUp && c.kind == Kind::Scpi && !c.conv.mayReceive()) {
        closeConnection(c);  // gone, and nothing more of it will be read: its replies have no reader
        continue;
      }
      if (w.readable || w.hungUp) readOrClose(c, now);
      if (w.writable) writeTo(c, now);
    }
    for (size_t i = 0; i < listeners_.size(); ++i)
      if (watches[i].readable) acceptOrWait(listeners_[i]);
    if (portmapDatagrams_ != net::kNoSocket && watches[listeners_.size()].readable) serveDatagrams();
  }
}

}  // namespace sim
