/* The floor: the same bytes over a plain socket and the same listing, with nothing else.
 * No VISA layer, no timeouts, no checks beyond what it needs to get through a good run. */
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

static int sock;
/* Received bytes not yet consumed start at in[0], and have counts them; every reader parses from
   the front. */
static char in[20000];
static size_t have;

static void say(const char* cmd) { send(sock, cmd, strlen(cmd), MSG_NOSIGNAL); }

/* Makes sure n bytes are buffered. */
static void need(size_t n) {
  /* One recv may bring part of a reply or more than was asked for; any surplus stays buffered for
     the next reader. */
  while (have < n) {
    ssize_t r = recv(sock, in + have, sizeof in - have, 0);
    if (r <= 0) _exit(2);
    have += (size_t)r;
  }
}

static void consume(size_t n) {
  memmove(in, in + n, have - n);
  have -= n;
}

/* Copies one reply, its LF included, to out with a null after it, and returns the length counting
   the LF. */
static size_t line(char* out) {
  size_t n = 0;
  for (;;) {
    char* lf = memchr(in, '\n', have);
    if (lf) {
      n = (size_t)(lf - in) + 1;
      memcpy(out, in, n);
      out[n] = 0;
      consume(n);
      return n;
    }
    /* Asking for one byte more than is held forces at least one further recv. */
    need(have + 1);
  }
}

int main(void) {
  struct sockaddr_in a = {0};
  a.sin_family = AF_INET;
  a.sin_port = htons(8888);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sock = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  /* Without this, Nagle's algorithm could hold back the small commands that follow. */
  setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (connect(sock, (struct sockaddr*)&a, sizeof a) != 0) return 1;

  char reply[256];
  say("*RST\r\n");
  say("*CLS\r\n");
  say(":CALCulate:PARameter:DELete:ALL\n");
  say(":CALCulate:PARameter:DEFine \"Trc_S11\",S11\n");
  say(":SENSe:BANDwidth 10000\n");
  say("SOURce:POWer -10\n");
  say("SENSe:FREQuency:STARt 100.000000MHz;STOP 12000.000000MHz\n");
  say("SENSe:SWEEp:POINts 101\n");
  say("SYSTem:ERRor?\n");
  size_t n = line(reply);
  reply[n - 1] = 0;
  printf("Error: %s\r\n\r\r\n", reply);
  say("INITiate:CONTinuous OFF\n");
  say(":SENSe:SWEep:TYPE LINear\n");
  say(":INITiate:IMMediate\n");
  say("*OPC?\n");
  line(reply);
  printf("Data ready\r\r\n");
  say(":CALCulate:PARameter:SELect \"Trc_S11\"\n");
  say(":FORMat REAL,64\n");
  say(":CALCulate:DATA? SDATA\n");

  /* need counts from the start of the buffer, and the header is not consumed. For #41616, digits
     is 4 and len 1616, so the last call waits for 2 + 4 + 1616 + 1 = 1623 bytes, the closing LF
     included. */
  need(2);
  size_t digits = (size_t)(in[1] - '0');
  need(2 + digits);
  size_t len = 0;
  for (size_t i = 0; i < digits; ++i) len = len * 10 + (size_t)(in[2 + i] - '0');
  need(2 + digits + len + 1);
  const char* data = in + 2 + digits;
  for (int i = 0; i < 101; ++i) {
    double v[2];
    /* The data need not start on a double's alignment, so each pair is copied out. */
    memcpy(v, data + 16 * i, sizeof v);
    printf("%g MHz\tRe: %f\tIm: %f\r\r\n", 100.0 + 119.0 * i, v[0], v[1]);
  }
  close(sock);
  return 0;
}
