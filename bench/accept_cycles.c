/* A client that opens a connection per command, against vnasim: CYCLES sequential cycles of
 * connect, send "*CLS", close, none waiting for a reply. Prints the cycles' median, 99th
 * percentile and slowest time, how many took over 10 ms (a SYN dropped by a full listen queue
 * costs a retransmission, about 1 s), and how far the network namespace's TcpExt
 * ListenOverflows count moved (run it in a namespace of its own to have only vnasim's).
 *
 *   accept_cycles PORT [CYCLES]
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include "timing.h"

/* TcpExt ListenOverflows: a line of names, then one of values. -1 when it cannot be read. */
static long long listenOverflows(void) {
  FILE* f = fopen("/proc/net/netstat", "r");
  if (!f) return -1;
  static char names[8192], values[8192];
  long long found = -1;
  while (found < 0 && fgets(names, sizeof names, f) && fgets(values, sizeof values, f)) {
    if (strncmp(names, "TcpExt:", 7) != 0) continue;
    char *np = NULL, *vp = NULL;
    char* n = strtok_r(names, " \n", &np);
    char* v = strtok_r(values, " \n", &vp);
    while (n && v) {
      if (strcmp(n, "ListenOverflows") == 0) found = atoll(v);
      n = strtok_r(NULL, " \n", &np);
      v = strtok_r(NULL, " \n", &vp);
    }
  }
  fclose(f);
  return found;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s PORT [CYCLES]\n", argv[0]);
    return 2;
  }
  int cycles = argc > 2 ? atoi(argv[2]) : 1000;
  if (cycles < 1) cycles = 1;
  struct sockaddr_in a;
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons((unsigned short)atoi(argv[1]));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  double* t = malloc(sizeof(double) * (size_t)cycles);
  const long long before = listenOverflows();
  int over10 = 0;
  for (int i = 0; i < cycles; ++i) {
    double t0 = nowMs();
    int s = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (connect(s, (struct sockaddr*)&a, sizeof a) != 0) {
      perror("connect");
      free(t);
      return 1;
    }
    if (send(s, "*CLS\n", 5, MSG_NOSIGNAL) != 5) {
      perror("send");
      free(t);
      return 1;
    }
    close(s);
    t[i] = nowMs() - t0;
    over10 += t[i] > 10.0;
  }
  const long long after = listenOverflows();
  sortTimes(t, cycles);
  printf(
      "  %d cycles: median %.3f ms, 99th percentile %.3f ms, slowest %.3f ms; %d over 10 ms; "
      "ListenOverflows %+lld\n",
      cycles, t[cycles / 2], t[cycles * 99 / 100], t[cycles - 1], over10, before < 0 || after < 0 ? 0 : after - before);
  free(t);
  return 0;
}
