#include "socket_transport.h"

#include <cstdio>
#include <cstring>

#include "ascii.h"

namespace visa {
namespace {

// How long one address may take to accept; a refusal on loopback comes back at once.
constexpr std::uint32_t kConnectTimeoutMs = 2000;
constexpr int kKeepAliveIdleSeconds = 60;
constexpr int kKeepAliveIntervalSeconds = 10;
constexpr int kKeepAliveProbes = 6;

ViStatus waitFor(net::Socket s, bool forWriting, const Deadline& deadline) {
  int n = net::waitFor(s, forWriting, deadline.remainingMs());
  return n > 0 ? VI_SUCCESS : n == 0 ? VI_ERROR_TMO : VI_ERROR_IO;
}

ViStatus statusOf(net::Status st) {
  switch (st) {
    case net::Status::Closed:
    case net::Status::Lost: return VI_ERROR_CONN_LOST;
    default: return VI_ERROR_IO;
  }
}

// VI_SUCCESS with out set; VI_ERROR_RSRC_NFOUND when nothing accepted at this address (refused,
// unreachable, no answer in time); VI_ERROR_ALLOC or VI_ERROR_SYSTEM_ERROR when this process
// could not even try, which no other address would change.
ViStatus connectOne(int family, const sockaddr* addr, int len, net::Socket& out) {
  net::Socket s = net::openStream(family);
  if (s == net::kNoSocket) return socketFailure(net::lastFailure());
  net::Status st = net::startConnect(s, addr, len);
  if (st == net::Status::InProgress && waitFor(s, true, Deadline::after(kConnectTimeoutMs)) == VI_SUCCESS)
    st = net::connectResult(s);
  if (st != net::Status::Ok) {
    net::closeSocket(s);
    return connectFailure(st);
  }
  out = s;
  return VI_SUCCESS;
}

}  // namespace

bool isLocalhost(const char* host) {
  static constexpr char kName[] = "localhost";
  size_t n = std::strlen(host);
  if (n < sizeof kName - 1) return false;
  const char* tail = host + n - (sizeof kName - 1);
  if (!ascii::equalsIgnoringCase(tail, kName)) return false;
  return tail == host || tail[-1] == '.';
}

namespace {

// localhost is answered here instead of by the resolver, which would read four configuration
// files for it on every open. IPv4 first: instrument servers listen there more often.
ViStatus connectLoopback(std::uint16_t port, net::Socket& out) {
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  v4.sin_port = htons(port);
  v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  v6.sin6_port = htons(port);
  v6.sin6_addr = in6addr_loopback;
  ViStatus st = connectOne(AF_INET, reinterpret_cast<sockaddr*>(&v4), sizeof v4, out);
  if (st != VI_ERROR_RSRC_NFOUND) return st;
  return connectOne(AF_INET6, reinterpret_cast<sockaddr*>(&v6), sizeof v6, out);
}

}  // namespace

ViStatus socketFailure(net::Status st) {
  return st == net::Status::NoDescriptors ? VI_ERROR_ALLOC : VI_ERROR_SYSTEM_ERROR;
}

ViStatus connectFailure(net::Status st) {
  return st == net::Status::NoDescriptors ? VI_ERROR_ALLOC : VI_ERROR_RSRC_NFOUND;
}

ViStatus setNoDelay(net::Socket s, bool on) { return net::setNoDelay(s, on) ? VI_SUCCESS : VI_ERROR_IO; }

bool setKeepAlive(net::Socket s, bool on) {
  return on ? net::setKeepAlive(s, kKeepAliveIdleSeconds, kKeepAliveIntervalSeconds, kKeepAliveProbes)
            : net::clearKeepAlive(s);
}

ViStatus connectSocket(const SocketResource& rsrc, net::Socket& out) {
  if (!net::startup()) return VI_ERROR_SYSTEM_ERROR;
  net::Socket s = net::kNoSocket;
  ViStatus st = VI_ERROR_RSRC_NFOUND;
  if (isLocalhost(rsrc.host)) {
    st = connectLoopback(rsrc.port, s);
  } else {
    char service[8];
    std::snprintf(service, sizeof service, "%u", static_cast<unsigned>(rsrc.port));
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    int resolved = getaddrinfo(rsrc.host, service, &hints, &list);
    if (resolved == EAI_MEMORY) return VI_ERROR_ALLOC;
    if (resolved != 0) return VI_ERROR_RSRC_NFOUND;
    // Every address the name has, in the resolver's order, until one accepts.
    for (addrinfo* ai = list; ai != nullptr && st == VI_ERROR_RSRC_NFOUND; ai = ai->ai_next)
      st = connectOne(ai->ai_family, ai->ai_addr, static_cast<int>(ai->ai_addrlen), s);
    freeaddrinfo(list);
  }
  if (st != VI_SUCCESS) return st;
  // Commands are small and each must leave at once: Nagle's delay would stall every query.
  net::setNoDelay(s, true);
  out = s;
  return VI_SUCCESS;
}

ViStatus sendAll(net::Socket s, const void* data, size_t len, const Deadline& deadline, size_t* sent) {
  const char* p = static_cast<const char*>(data);
  if (sent) *sent = 0;
  while (len > 0) {
    size_t n = 0;
    net::Status st = net::sendSome(s, p, len, n);
    if (st == net::Status::Ok) {
      p += n;
      len -= n;
      if (sent) *sent += n;
      // A peer that keeps taking bytes keeps the socket writable: without this the write of a
      // long buffer would run on past its timeout, as long as the peer reads.
      if (len > 0 && deadline.expired()) return VI_ERROR_TMO;
      continue;
    }
    if (st != net::Status::WouldBlock) return statusOf(st);
    ViStatus w = waitFor(s, true, deadline);
    if (w != VI_SUCCESS) return w;
  }
  return VI_SUCCESS;
}

ViStatus receiveSome(net::Socket s, void* buf, size_t len, Deadline& deadline, size_t& got, ReplyWait* replyJustAsked) {
  got = 0;
  // Checked before every receive: a peer that never stops sending keeps the socket readable,
  // and a wait with no time left would not end the read by itself.
  if (!deadline.allowsReceive()) return VI_ERROR_TMO;
  // The answer to what was just sent has rarely come yet: a receive now would be refused, and
  // the wait would follow anyway. Waiting inside the receive, where it can, makes the two one.
  if (replyJustAsked) {
    net::Status st = net::receiveWaiting(s, buf, len, deadline.remainingMs(), replyJustAsked->timeoutSetMs, got);
    if (st == net::Status::Ok) return VI_SUCCESS;
    if (st != net::Status::WouldBlock) return statusOf(st);
  }
  for (;;) {
    // Otherwise receive first: what has arrived (the rest of a long reply, a reply to a command
    // written a while ago) is taken without a wait, and one still to come costs a refused receive.
    net::Status st = net::receiveSome(s, buf, len, got);
    if (st == net::Status::Ok) return VI_SUCCESS;
    if (st != net::Status::WouldBlock) return statusOf(st);
    if (deadline.remainingMs() == 0) return VI_ERROR_TMO;  // no time to wait: no poll either
    ViStatus w = waitFor(s, false, deadline);
    if (w != VI_SUCCESS) return w;
  }
}

}  // namespace visa
