/* Opening and closing a libs11visa session over and over: the time per cycle, and the process's
 * descriptors and resident memory at the start and at each tenth, which stay flat when a close
 * gives back all an open took. Without a resource the peer is this program's own loopback
 * listener, a thread that accepts and closes at once, so that what is measured is the library
 * and the system, not a server's accept path.
 *
 *     visa_open_close_bench [CYCLES [RESOURCE]]       (default 10000 cycles)
 */
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include "visa.h"

static int descriptors(void) {
  DIR* d = opendir("/proc/self/fd");
  if (!d) return -1;
  int n = 0;
  while (readdir(d)) ++n;
  closedir(d);
  return n - 3; /* ".", ".." and the one opendir holds */
}

static long residentKiB(void) {
  FILE* f = fopen("/proc/self/statm", "r");
  long pages = 0, resident = 0;
  if (!f) return -1;
  if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = -1;
  fclose(f);
  return resident < 0 ? -1 : resident * 4;
}

static double nowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static void* acceptForever(void* listener) {
  for (;;) {
    int fd = accept(*(int*)listener, NULL, NULL);
    if (fd >= 0) close(fd);
  }
  return NULL;
}

/* A listener on 127.0.0.1 served by a thread; its port, or -1. */
static int listenHere(void) {
  static int listener;
  listener = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in a = {0};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (listener < 0 || bind(listener, (struct sockaddr*)&a, sizeof a) != 0 || listen(listener, 1024) != 0 ||
      getsockname(listener, (struct sockaddr*)&a, &len) != 0)
    return -1;
  pthread_t t;
  if (pthread_create(&t, NULL, acceptForever, &listener) != 0) return -1;
  return ntohs(a.sin_port);
}

int main(int argc, char** argv) {
  const long cycles = argc > 1 ? atol(argv[1]) : 10000;
  char own[64];
  const char* resource = argc > 2 ? argv[2] : own;
  if (argc <= 2) {
    int port = listenHere();
    if (port < 0) return 1;
    snprintf(own, sizeof own, "TCPIP::127.0.0.1::%d::SOCKET", port);
  }
  ViSession rm = VI_NULL;
  if (viOpenDefaultRM(&rm) != VI_SUCCESS) return 1;
  printf("  %s\n  %8s %6s %8s\n", resource, "cycle", "fds", "RSS KiB");
  printf("  %8d %6d %8ld\n", 0, descriptors(), residentKiB());
  double start = nowMs();
  for (long i = 1; i <= cycles; ++i) {
    ViSession vi = VI_NULL;
    ViStatus st = viOpen(rm, resource, VI_NO_LOCK, 0, &vi);
    if (st != VI_SUCCESS) {
      fprintf(stderr, "open %ld failed: %#lx\n", i, (unsigned long)st);
      return 1;
    }
    viClose(vi);
    if (i % (cycles / 10 > 0 ? cycles / 10 : 1) == 0) printf("  %8ld %6d %8ld\n", i, descriptors(), residentKiB());
  }
  printf("  %.1f µs per open/close cycle (%ld cycles)\n", (nowMs() - start) * 1e3 / cycles, cycles);
  viClose(rm);
  return 0;
}
