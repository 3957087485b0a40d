#pragma once
// Sockets for the VISA layer and the simulator, on either platform: the few calls they make,
// with the platform's handle type and error codes behind one interface. One implementation file
// per platform; everything built on it is shared.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net_headers.h"

namespace net {

// Holds a POSIX descriptor or a Windows SOCKET (an unsigned pointer-sized value).
using Socket = std::intptr_t;
constexpr Socket kNoSocket = -1;

enum class Status {
  Ok,
  WouldBlock,     // nothing to do now; wait and try again
  InProgress,     // a connect goes on in the background
  Closed,         // the peer closed the connection in order
  Lost,           // reset, aborted, unreachable, or written to after the peer hung up
  NoDescriptors,  // the process or system is out of sockets
  Failed,
};

// Starts the platform's socket layer once per process; false if it cannot.
bool startup();

// A TCP socket, non-blocking and not inherited by child processes; kNoSocket on failure, with
// lastFailure() telling why.
Socket openStream(int family);
// What a platform error code (errno, WSAGetLastError) means here; lastFailure() for the last call
// that failed.
Status statusOf(int platformError);
Status lastFailure();
void closeSocket(Socket s);
// Ends both directions at once: a call blocked on s in another thread returns, and the peer sees
// the connection end; the socket itself stays open until closeSocket, so that no other thread's
// call meets a reused descriptor.
void shutdownBoth(Socket s);
bool setNoDelay(Socket s, bool on);
// TCP keepalive: after idleSeconds without traffic the peer is probed every intervalSeconds, and
// the connection fails once probes go unanswered (Windows sends 10 probes whatever is asked).
// Sent data that stays unacknowledged that long fails it too where the platform can say so.
// So a peer that vanished without a word (power lost, cable pulled) is noticed.
bool setKeepAlive(Socket s, int idleSeconds, int intervalSeconds, int probes);
bool clearKeepAlive(Socket s);
// The numeric address of the connected peer ("192.0.2.7", "::1"); empty when unknown.
std::string peerAddress(Socket s);
// Acknowledges what arrives at once instead of delaying the ACK (up to 40 ms on Linux, 200 ms on
// Windows). A peer with Nagle's algorithm on holds its next small write until that ACK, so a
// server that answers nothing to a command would stall such a peer's next query. Linux leaves
// this mode by itself, so it is renewed after every receive; on Windows it holds once set.
void acknowledgeAtOnce(Socket s);

Status startConnect(Socket s, const sockaddr* addr, int len);
Status connectResult(Socket s);  // once writable after InProgress

Status sendSome(Socket s, const void* data, size_t len, size_t& sent);  // never raises SIGPIPE
Status receiveSome(Socket s, void* buf, size_t len, size_t& got);       // Closed when the peer did

// A UDP socket, non-blocking and not inherited by child processes.
Socket openDatagram(int family);
// Binds a datagram socket (never shared with another live socket on that port).
bool bindDatagram(Socket s, const sockaddr* addr, int len);
// One datagram and its sender; WouldBlock when none is waiting.
Status receiveDatagram(Socket s, void* buf, size_t len, size_t& got, sockaddr_storage& from, int& fromLen);
// Lets a datagram socket send to broadcast addresses.
bool allowBroadcast(Socket s);
// The IPv4 broadcast address of each interface of this machine that is up and can broadcast.
std::vector<sockaddr_in> broadcastAddresses();
// Sends one datagram; a datagram that cannot leave now is dropped, as UDP may.
void sendDatagram(Socket s, const void* data, size_t len, const sockaddr_storage& to, int toLen);

// Binds (the address reusable at once after a restart, never shared with a live listener)
// and listens.
bool listenOn(Socket s, const sockaddr* addr, int len, int backlog);
int localPort(Socket s);
Status acceptOne(Socket listener, Socket& accepted);

// Waits for one socket; 1 ready, 0 timed out, -1 failed. timeoutMs -1 waits forever. A signal
// that interrupts the wait does not end it early.
int waitFor(Socket s, bool forWriting, int timeoutMs);

// Waits up to timeoutMs (-1: without end) for bytes and takes what came: WouldBlock when nothing
// did; it may give up sooner than asked, never later. On POSIX the wait is the receive itself,
// one system call where a wait and a receive make two: the socket is made to block (its other
// sends and receives never do), with a receive timeout that timeoutSetMs remembers (start it at
// kReceiveTimeoutUnset), so that it is set again only when it must change. On Windows it is a
// wait and a receive.
constexpr int kReceiveTimeoutUnset = -2;
Status receiveWaiting(Socket s, void* buf, size_t len, int timeoutMs, int& timeoutSetMs, size_t& got);
// A wait, then a receive: receiveWaiting where the receive cannot do the waiting itself.
Status waitThenReceive(Socket s, void* buf, size_t len, int timeoutMs, size_t& got);

struct Watch {
  Socket socket;
  bool read, write;                 // what to wait for
  bool readable, writable, hungUp;  // what happened
};
// Waits for any of n sockets; the number ready, 0 on a timeout or an interruption by a stop
// request (see stopRequested in the simulator), -1 on failure.
int waitForAny(Watch* watches, size_t n, int timeoutMs);

// Why the last call failed, for a person.
std::string lastErrorText();

}  // namespace net
