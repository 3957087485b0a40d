#pragma once
// The system headers that declare socket addresses and name resolution. The one place where the
// two platforms' header names differ; the code that includes this is the same on both.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif
