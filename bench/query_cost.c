/* What one *IDN? query costs through the VISA library against the same query made bare, from C:
 * over SOCKET against a blocking socket that sends the command and receives the reply, and over
 * INSTR against a blocking socket that makes VXI-11's two calls (device_write, device_read) as
 * bare RPC records. Prints the medians and the ratios; bench/query_cost.py adds the system calls.
 *
 *   query_cost SOCKET-RESOURCE INSTR-RESOURCE
 *   query_cost --only KIND COUNT SOCKET-RESOURCE INSTR-RESOURCE
 *
 * The second form makes the set-up and then COUNT queries of one kind (socket, socket-queryf,
 * bare-socket, instr, bare-vxi11) and nothing else, for a count of system calls.
 */
#define _GNU_SOURCE /* RTLD_NEXT */
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include "timing.h"
#include "visa.h"

enum Kind { kSocket, kSocketQueryf, kBareSocket, kInstr, kBareVxi11, kKinds };
static const char* const kNames[kKinds] = {"socket", "socket-queryf", "bare-socket", "instr", "bare-vxi11"};

/* The socket calls the library and the bare clients make, counted in the process as they are
 * made: this program's definitions come before the C library's for the VISA library too. A count
 * under strace differs: strace slows every call, so a reply is more often there already. */
enum Call { kSend, kRecv, kPoll, kConnect, kCalls };
static const char* const kCallNames[kCalls] = {"send", "recv", "poll", "connect"};
static unsigned long calls[kCalls];

static void* next(const char* name) {
  void* f = dlsym(RTLD_NEXT, name);
  if (!f) abort();
  return f;
}

/* NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's are reserved */
ssize_t send(int fd, const void* buf, size_t len, int flags) {
  static ssize_t (*real)(int, const void*, size_t, int);
  if (!real) *(void**)&real = next("send");
  ++calls[kSend];
  return real(fd, buf, len, flags);
}

/* NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's are reserved */
ssize_t recv(int fd, void* buf, size_t len, int flags) {
  static ssize_t (*real)(int, void*, size_t, int);
  if (!real) *(void**)&real = next("recv");
  ++calls[kRecv];
  return real(fd, buf, len, flags);
}

/* NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's are reserved */
int poll(struct pollfd* fds, nfds_t n, int timeoutMs) {
  static int (*real)(struct pollfd*, nfds_t, int);
  if (!real) *(void**)&real = next("poll");
  ++calls[kPoll];
  return real(fds, n, timeoutMs);
}

/* NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's are reserved */
int connect(int fd, __CONST_SOCKADDR_ARG addr, socklen_t len) {
  static int (*real)(int, __CONST_SOCKADDR_ARG, socklen_t);
  if (!real) *(void**)&real = next("connect");
  ++calls[kConnect];
  return real(fd, addr, len);
}

static void fail(const char* what) {
  fprintf(stderr, "query_cost: %s failed\n", what);
  exit(1);
}

static int connectTo(const char* host, int port) {
  struct sockaddr_in a;
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons((uint16_t)port);
  if (inet_pton(AF_INET, host, &a.sin_addr) != 1) fail("an IPv4 address in the resource");
  int s = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (connect(s, (struct sockaddr*)&a, sizeof a) != 0) fail("connect");
  return s;
}

/* A bare ONC RPC client: a call is one record sent at once, a reply is taken from what one
 * receive brings (and more receives only when it has not all come). */
typedef struct {
  int fd;
  uint32_t xid;
  unsigned char in[8192];
  size_t have;
} Rpc;

static void put32(unsigned char** p, uint32_t v) {
  uint32_t be = htonl(v);
  memcpy(*p, &be, 4);
  *p += 4;
}

static uint32_t get32(const unsigned char* p) {
  uint32_t be;
  memcpy(&be, p, 4);
  return ntohl(be);
}

/* Calls procedure with the argument words and, if data is not null, an opaque after them. The
 * results (after the accepted reply's header) are copied to results; their length is returned. */
static size_t rpcCall(Rpc* r, uint32_t program, uint32_t version, uint32_t procedure, const uint32_t* words, int n,
                      const char* data, size_t len, unsigned char* results) {
  unsigned char out[512], *p = out + 4;
  put32(&p, ++r->xid);
  const uint32_t header[] = {0, 2, program, version, procedure, 0, 0, 0, 0};
  for (int i = 0; i < 9; ++i) put32(&p, header[i]);
  for (int i = 0; i < n; ++i) put32(&p, words[i]);
  if (data) {
    put32(&p, (uint32_t)len);
    memcpy(p, data, len);
    p += (len + 3) / 4 * 4;
  }
  unsigned char* mark = out;
  put32(&mark, 0x80000000u | (uint32_t)(p - out - 4));
  if (send(r->fd, out, (size_t)(p - out), MSG_NOSIGNAL) != p - out) fail("send");
  for (;;) {
    if (r->have >= 4) {
      size_t recordLen = get32(r->in) & 0x7FFFFFFFu;
      if (r->have >= 4 + recordLen) {
        /* xid, REPLY, MSG_ACCEPTED, verifier (flavour, empty body), SUCCESS: 24 bytes. */
        size_t n = recordLen - 24;
        memcpy(results, r->in + 4 + 24, n);
        memmove(r->in, r->in + 4 + recordLen, r->have - 4 - recordLen);
        r->have -= 4 + recordLen;
        return n;
      }
    }
    ssize_t got = recv(r->fd, r->in + r->have, sizeof r->in - r->have, 0);
    if (got <= 0) fail("recv");
    r->have += (size_t)got;
  }
}

typedef struct {
  ViSession socketVi, instrVi;
  int bare;
  Rpc vxi11;
  uint32_t lid;
} Setup;

static void setUp(ViSession rm, const char* socketRsrc, const char* instrRsrc, Setup* s) {
  char host[64];
  int port = 0;
  if (sscanf(socketRsrc, "TCPIP::%63[^:]::%d::SOCKET", host, &port) != 2) fail("a TCPIP::host::port::SOCKET resource");
  s->bare = connectTo(host, port);
  if (viOpen(rm, socketRsrc, VI_NO_LOCK, 0, &s->socketVi) != VI_SUCCESS) fail("viOpen SOCKET");
  viSetAttribute(s->socketVi, VI_ATTR_TMO_VALUE, 5000);
  viSetAttribute(s->socketVi, VI_ATTR_TERMCHAR_EN, VI_TRUE);
  if (viOpen(rm, instrRsrc, VI_NO_LOCK, 0, &s->instrVi) != VI_SUCCESS) fail("viOpen INSTR");
  viSetAttribute(s->instrVi, VI_ATTR_TMO_VALUE, 5000);

  if (sscanf(instrRsrc, "TCPIP::%63[^:]::inst0::INSTR", host) != 1) fail("a TCPIP::host::inst0::INSTR resource");
  unsigned char res[4096];
  Rpc portmapper = {connectTo(host, 111), 0, {0}, 0};
  const uint32_t getport[] = {0x0607AF, 1, 6, 0};
  if (rpcCall(&portmapper, 100000, 2, 3, getport, 4, NULL, 0, res) < 4) fail("GETPORT");
  close(portmapper.fd);
  memset(&s->vxi11, 0, sizeof s->vxi11);
  s->vxi11.fd = connectTo(host, (int)get32(res));
  const uint32_t createLink[] = {1, 0, 0};
  if (rpcCall(&s->vxi11, 0x0607AF, 1, 10, createLink, 3, "inst0", 5, res) < 8 || get32(res) != 0) fail("create_link");
  s->lid = get32(res + 4);
}

static void query(Setup* s, enum Kind kind) {
  static const char idn[] = "*IDN?\n";
  char reply[256];
  unsigned char res[4096];
  ViUInt32 n = 0;
  switch (kind) {
    case kSocket:
    case kInstr: {
      ViSession vi = kind == kSocket ? s->socketVi : s->instrVi;
      if (viWrite(vi, (ViConstBuf)idn, 6, &n) != VI_SUCCESS) fail("viWrite");
      if (viRead(vi, (ViBuf)reply, sizeof reply, &n) < VI_SUCCESS || n < 2) fail("viRead");
      break;
    }
    case kSocketQueryf:
      if (viQueryf(s->socketVi, "*IDN?\n", "%255t", reply) != VI_SUCCESS) fail("viQueryf");
      break;
    case kBareSocket: {
      if (send(s->bare, idn, 6, MSG_NOSIGNAL) != 6) fail("send");
      size_t got = 0;
      while (got == 0 || reply[got - 1] != '\n') {
        ssize_t m = recv(s->bare, reply + got, sizeof reply - got, 0);
        if (m <= 0) fail("recv");
        got += (size_t)m;
      }
      break;
    }
    case kBareVxi11: {
      const uint32_t write[] = {s->lid, 5000, 0, 8}; /* END */
      if (rpcCall(&s->vxi11, 0x0607AF, 1, 11, write, 4, idn, 6, res) < 8 || get32(res) != 0) fail("device_write");
      const uint32_t read[] = {s->lid, 256, 5000, 0, 0, 0};
      if (rpcCall(&s->vxi11, 0x0607AF, 1, 12, read, 6, NULL, 0, res) < 12 || get32(res) != 0) fail("device_read");
      break;
    }
    default: break;
  }
}

int main(int argc, char** argv) {
  int only = -1, count = 0;
  if (argc == 6 && strcmp(argv[1], "--only") == 0) {
    for (int k = 0; k < kKinds; ++k)
      if (strcmp(argv[2], kNames[k]) == 0) only = k;
    count = atoi(argv[3]);
    argv += 3;
    argc -= 3;
    if (only < 0) fail("a known kind");
  }
  if (argc != 3) {
    fprintf(stderr, "usage: %s [--only KIND COUNT] SOCKET-RESOURCE INSTR-RESOURCE\n", argv[0]);
    return 2;
  }
  ViSession rm;
  if (viOpenDefaultRM(&rm) != VI_SUCCESS) fail("viOpenDefaultRM");
  Setup s;
  setUp(rm, argv[1], argv[2], &s);
  if (only >= 0) {
    for (int i = 0; i < count; ++i) query(&s, (enum Kind)only);
    viClose(rm);
    return 0;
  }
  /* Rounds of every kind in turn, so that a slow moment of the machine falls on all of them. */
  enum { kRounds = 40, kPerRound = 250 };
  static double t[kKinds][kRounds * kPerRound];
  for (int k = 0; k < kKinds; ++k)
    for (int i = 0; i < 200; ++i) query(&s, (enum Kind)k); /* warm-up */
  for (int round = 0; round < kRounds; ++round) {
    for (int k = 0; k < kKinds; ++k) {
      for (int i = 0; i < kPerRound; ++i) {
        double t0 = nowMs();
        query(&s, (enum Kind)k);
        t[k][round * kPerRound + i] = (nowMs() - t0) * 1e3;
      }
    }
  }
  double median[kKinds];
  for (int k = 0; k < kKinds; ++k) {
    sortTimes(t[k], kRounds * kPerRound);
    median[k] = t[k][kRounds * kPerRound / 2];
    printf("  %-14s %6.1f us   (median of %d; 90th percentile %.1f us)\n", kNames[k], median[k], kRounds * kPerRound,
           t[k][kRounds * kPerRound * 9 / 10]);
  }
  printf("  SOCKET / bare socket: %.3f x (viWrite + viRead), %.3f x (viQueryf)\n",
         median[kSocket] / median[kBareSocket], median[kSocketQueryf] / median[kBareSocket]);
  printf("  INSTR / two bare round trips: %.3f x\n", median[kInstr] / median[kBareVxi11]);
  printf("  socket calls per query, counted in the process (%d queries):\n", kPerRound * 8);
  for (int k = 0; k < kKinds; ++k) {
    memset(calls, 0, sizeof calls);
    for (int i = 0; i < kPerRound * 8; ++i) query(&s, (enum Kind)k);
    double total = 0;
    char shown[256] = "";
    for (int c = 0; c < kCalls; ++c) {
      double per = (double)calls[c] / (kPerRound * 8);
      total += per;
      if (per >= 0.005)
        snprintf(shown + strlen(shown), sizeof shown - strlen(shown), "%s%s %.2f", shown[0] ? ", " : "", kCallNames[c],
                 per);
    }
    printf("  %-14s %5.2f   (%s)\n", kNames[k], total, shown);
  }
  viClose(rm);
  return 0;
}
