#pragma once
// What the kernel knows of the TCP connections to a server's port on 127.0.0.1 (Linux's
// /proc/net/tcp): a test waits on these for a server to have accepted, read or closed its
// connections, which the server itself does not announce. The server may be any process on this
// machine, vnasim under qemu-user or wine too.
namespace testing_support {

// Connections that have arrived at the listener on port and that the server has not accepted.
int unacceptedConnections(int port);
// Bytes that clients sent to port and that the server has not read yet, all connections together.
long unreadBytes(int port);
// Connections to port that the server has not closed, whether their client has or not. (One that
// the client reset is gone at once, whatever the server does.)
int connectionsOpenAtTheServer(int port);
// How many connections a listener may hold unaccepted at most (net.core.somaxconn); 0 if unknown.
int listenBacklogLimit();

}  // namespace testing_support
