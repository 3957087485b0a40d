// Test helper: opens a resource with the exclusive lock, says so, and holds it for the given
// milliseconds (or until killed), then closes the session.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "visa.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  ViSession rm = VI_NULL, vi = VI_NULL;
  viOpenDefaultRM(&rm);
  ViStatus st = viOpen(rm, argv[1], VI_EXCLUSIVE_LOCK, 0, &vi);
  std::printf(st == VI_SUCCESS ? "locked\n" : "failed\n");
  std::fflush(stdout);
  if (st != VI_SUCCESS) return 1;
  usleep(static_cast<useconds_t>(std::atoi(argv[2])) * 1000);  // a sleep: holding the lock is its job
  viClose(vi);
  std::printf("released\n");
  return 0;
}
