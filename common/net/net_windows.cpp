// winsock2.h first: windows.h would otherwise bring in the old winsock.h; mstcpip.h and iphlpapi.h
// need both.
#include <winsock2.h>

#include <windows.h>

#include <iphlpapi.h>
#include <mstcpip.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "net.h"

// Acknowledge every segment (the control code is _WSAIOW(IOC_VENDOR, 23); MinGW lacks the name).
#ifndef SIO_TCP_SET_ACK_FREQUENCY
#define SIO_TCP_SET_ACK_FREQUENCY 0x98000017UL
#endif

#ifndef WSA_FLAG_NO_HANDLE_INHERIT
// Keeps child processes from inheriting the socket.
#define WSA_FLAG_NO_HANDLE_INHERIT 0x80
#endif

namespace net {
namespace {

SOCKET sock(Socket s) { return static_cast<SOCKET>(s); }

// Windows delivers no signal into a wait: a stop request (Ctrl-C, Ctrl-Break, the console
// closing) comes on another thread, so waits for many sockets are cut into pieces this long.
constexpr int kStopCheckMs = 100;

// Winsock has no per-call flag like MSG_DONTWAIT, so the sends and receives below return at once
// only because the socket itself is in this mode.
void makeNonBlocking(SOCKET s) {
  u_long on = 1;
  ioctlsocket(s, FIONBIO, &on);
}

}  // namespace

// Takes a Winsock code, not an errno value. An interrupted call counts as WouldBlock, so the
// caller simply tries again; codes not listed become Failed.
Status statusOf(int platformError) {
  switch (platformError) {
    case WSAEWOULDBLOCK:
    case WSAEINTR: return Status::WouldBlock;
    case WSAEINPROGRESS:
    case WSAEALREADY: return Status::InProgress;
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAENOTCONN:
    case WSAESHUTDOWN:
    case WSAETIMEDOUT:
    case WSAEHOSTUNREACH:
    case WSAENETUNREACH:
    case WSAENETRESET: return Status::Lost;
    case WSAEMFILE:
    case WSAENOBUFS: return Status::NoDescriptors;
    default: return Status::Failed;
  }
}

// The static's initializer runs once, even if several threads arrive together, and its outcome is
// kept: after a failed WSAStartup, later calls return false too. Winsock refuses to open sockets
// before it has run, which is why both open functions call it first.
bool startup() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

Socket openStream(int family) {
  if (!startup()) return kNoSocket;
  SOCKET s = WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return kNoSocket;
  makeNonBlocking(s);
  return static_cast<Socket>(s);
}

// Call it straight after the failure, on the same thread: the next Winsock call may replace the
// code.
Status lastFailure() { return statusOf(WSAGetLastError()); }

void closeSocket(Socket s) {
  if (s != kNoSocket) closesocket(sock(s));
}

void shutdownBoth(Socket s) {
  if (s != kNoSocket) shutdown(sock(s), SD_BOTH);
}

bool setKeepAlive(Socket s, int idleSeconds, int intervalSeconds, int probes) {
  (void)probes;  // Windows sends 10, and the setting for it is not in every version
  tcp_keepalive values{};
  values.onoff = 1;
  // Windows takes both times in milliseconds: 30 seconds idle becomes 30000.
  values.keepalivetime = static_cast<ULONG>(idleSeconds) * 1000;
  values.keepaliveinterval = static_cast<ULONG>(intervalSeconds) * 1000;
  DWORD returned = 0;
  return WSAIoctl(sock(s), SIO_KEEPALIVE_VALS, &values, sizeof values, nullptr, 0, &returned, nullptr, nullptr) == 0;
}

void acknowledgeAtOnce(Socket s) {
  DWORD frequency = 1;
  DWORD returned = 0;
  // A mere speed-up: a stack without the control code (older systems, wine) just goes on.
  WSAIoctl(sock(s), SIO_TCP_SET_ACK_FREQUENCY, &frequency, sizeof frequency, nullptr, 0, &returned, nullptr, nullptr);
}

Status startConnect(Socket s, const sockaddr* addr, int len) {
  if (connect(sock(s), addr, len) == 0) return Status::Ok;
  int err = WSAGetLastError();
  // Winsock reports a non-blocking connect under way as WSAEWOULDBLOCK, which statusOf would turn
  // into WouldBlock. InProgress tells the caller that the connect has begun; connectResult gives
  // its outcome later.
  return err == WSAEWOULDBLOCK ? Status::InProgress : statusOf(err);
}

Status sendSome(Socket s, const void* data, size_t len, size_t& sent) {
  sent = 0;
  // Winsock takes the length as an int, so a larger buffer is cut to 2147483647 bytes; sent tells
  // the caller how much was taken.
  int chunk = static_cast<int>(std::min<size_t>(len, 0x7FFFFFFF));
  int n = send(sock(s), static_cast<const char*>(data), chunk, 0);
  if (n == SOCKET_ERROR) return statusOf(WSAGetLastError());
  sent = static_cast<size_t>(n);
  return Status::Ok;
}

Status receiveSome(Socket s, void* buf, size_t len, size_t& got) {
  got = 0;
  int chunk = static_cast<int>(std::min<size_t>(len, 0x7FFFFFFF));
  int n = recv(sock(s), static_cast<char*>(buf), chunk, 0);
  if (n == SOCKET_ERROR) return statusOf(WSAGetLastError());
  // With room in the buffer, zero bytes mean that the peer has ended its side of the stream.
  if (n == 0) return Status::Closed;
  got = static_cast<size_t>(n);
  return Status::Ok;
}

Socket openDatagram(int family) {
  if (!startup()) return kNoSocket;
  SOCKET s = WSASocketW(family, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return kNoSocket;
  makeNonBlocking(s);
  // An ICMP "port unreachable" for an earlier reply would otherwise fail the next receive.
  BOOL reportResets = FALSE;
  DWORD returned = 0;
  WSAIoctl(s, _WSAIOW(IOC_VENDOR, 12), &reportResets, sizeof reportResets, nullptr, 0, &returned, nullptr, nullptr);
  return static_cast<Socket>(s);
}

bool bindDatagram(Socket s, const sockaddr* addr, int len) {
  // Must be set before bind: it keeps other sockets from binding the same port.
  BOOL exclusive = TRUE;
  setsockopt(sock(s), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
  return bind(sock(s), addr, len) == 0;
}

Status receiveDatagram(Socket s, void* buf, size_t len, size_t& got, sockaddr_storage& from, int& fromLen) {
  got = 0;
  // Goes in as the room in from and comes back as the address's real length, the value
  // sendDatagram needs as toLen for an answer.
  fromLen = sizeof from;
  int chunk = static_cast<int>(std::min<size_t>(len, 0x7FFFFFFF));
  int n = recvfrom(sock(s), static_cast<char*>(buf), chunk, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
  // A datagram longer than the buffer is an error on Winsock, so it ends as Failed with got at 0.
  if (n == SOCKET_ERROR) {
    Status st = statusOf(WSAGetLastError());
    return st == Status::Lost ? Status::WouldBlock : st;  // a reset is about an earlier datagram
  }
  // Zero is an empty datagram here, not a closed connection as in receiveSome.
  got = static_cast<size_t>(n);
  return Status::Ok;
}

std::vector<sockaddr_in> broadcastAddresses() {
  std::vector<sockaddr_in> out;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  // When the buffer is too small, size comes back as the room needed, and the next pass grows to
  // it. Adapters can appear between two calls, so one retry may not do; after three passes the
  // result is an empty list.
  for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    result = GetAdaptersAddresses(AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                  nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (result != NO_ERROR) return out;
  // The adapters and their addresses are linked inside buffer, so it must not be resized during
  // the walk, and nothing in it is freed separately.
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); a != nullptr; a = a->Next) {
    if (a->OperStatus != IfOperStatusUp || a->IfType == IF_TYPE_SOFTWARE_LOOPBACK) continue;
    for (IP_ADAPTER_UNICAST_ADDRESS* u = a->FirstUnicastAddress; u != nullptr; u = u->Next) {
      // Prefixes of 31 and 32 leave no broadcast address. Skipping them also keeps the shift below
      // under 32, beyond which it would be undefined.
      if (u->Address.lpSockaddr->sa_family != AF_INET || u->OnLinkPrefixLength >= 31) continue;
      sockaddr_in b;
      std::memcpy(&b, u->Address.lpSockaddr, sizeof b);
      // The broadcast address: the host part all ones.
      const ULONG hostBits = 0xFFFFFFFFu >> u->OnLinkPrefixLength;
      b.sin_addr.s_addr = htonl(ntohl(b.sin_addr.s_addr) | hostBits);
      out.push_back(b);
    }
  }
  return out;
}

void sendDatagram(Socket s, const void* data, size_t len, const sockaddr_storage& to, int toLen) {
  sendto(sock(s), static_cast<const char*>(data), static_cast<int>(std::min<size_t>(len, 0x7FFFFFFF)), 0,
         reinterpret_cast<const sockaddr*>(&to), toLen);
}

bool listenOn(Socket s, const sockaddr* addr, int len, int backlog) {
  // Windows lets another socket bind a port in use unless told not to.
  BOOL exclusive = TRUE;
  setsockopt(sock(s), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
  return bind(sock(s), addr, len) == 0 && listen(sock(s), backlog) == 0;
}

Status acceptOne(Socket listener, Socket& accepted) {
  SOCKET s = accept(sock(listener), nullptr, nullptr);
  if (s == INVALID_SOCKET) return statusOf(WSAGetLastError());
  // accept has no flags for inheritance or blocking, so both are set on the new socket before the
  // caller sees it. accepted is written only on success.
  SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  makeNonBlocking(s);
  accepted = static_cast<Socket>(s);
  return Status::Ok;
}

// The wait is a poll on each call; no receive timeout is set on the socket, so the caller's record
// of one stays as it was.
Status receiveWaiting(Socket s, void* buf, size_t len, int timeoutMs, int&, size_t& got) {
  return waitThenReceive(s, buf, len, timeoutMs, got);
}

// Returns 1 when ready, 0 on timeout and -1 on failure; a negative timeout waits without end. A
// hang-up or error also counts as ready, and the send or receive that follows reports it.
int waitFor(Socket s, bool forWriting, int timeoutMs) {
  WSAPOLLFD p{sock(s), static_cast<SHORT>(forWriting ? POLLWRNORM : POLLRDNORM), 0};
  int n = WSAPoll(&p, 1, timeoutMs);
  if (n == SOCKET_ERROR) return -1;
  return n > 0 ? 1 : 0;
}

// The vector is shared by all calls, so only one thread may be in here at a time. On -1 the flags
// in watches keep their old values.
int waitForAny(Watch* watches, size_t n, int timeoutMs) {
  static std::vector<WSAPOLLFD> fds;  // kept from call to call: the server waits once per turn
  fds.resize(n);
  for (size_t i = 0; i < n; ++i) {
    SHORT events = static_cast<SHORT>((watches[i].read ? POLLRDNORM : 0) | (watches[i].write ? POLLWRNORM : 0));
    fds[i] = {sock(watches[i].socket), events, 0};
  }
  // Timeouts of -1 and 5000 both wait 100 ms, one of 40 waits 40. So 0 can come back before the
  // caller's time is up: it must check its own clock and call again.
  int wait = timeoutMs < 0 || timeoutMs > kStopCheckMs ? kStopCheckMs : timeoutMs;
  int ready = WSAPoll(fds.data(), static_cast<ULONG>(n), wait);
  if (ready == SOCKET_ERROR) return -1;
  for (size_t i = 0; i < n; ++i) {
    // A hang-up also counts as readable, so that the caller goes on to receive and meets the
    // remaining data or the end of the stream.
    watches[i].readable = fds[i].revents & (POLLRDNORM | POLLHUP);
    watches[i].writable = fds[i].revents & POLLWRNORM;
    watches[i].hungUp = fds[i].revents & (POLLHUP | POLLERR | POLLNVAL);
  }
  return ready;
}

std::string lastErrorText() {
  char text[256] = {};
  DWORD err = static_cast<DWORD>(WSAGetLastError());
  if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, err, 0, text, sizeof text,
                     nullptr) == 0)
    return "error " + std::to_string(err);
  // System messages end in a line break, which is cut off so that the text can stand inside a
  // longer line.
  std::string s(text);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace net
