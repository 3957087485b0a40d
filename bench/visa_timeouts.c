/* Reads that time out through the VISA library, from C: what bench/visa_timeouts.py measures
 * through ctypes, for a build that Python cannot load (an emulated arm64 or s390x library, the
 * Windows DLL under wine). Prints the median and the slowest of ROUNDS reads, in milliseconds.
 *
 *   visa_timeouts RESOURCE ASKED-MS ROUNDS [COMMAND]
 *
 * COMMAND (with its LF) is written before each read, untimed: a command the peer does not answer.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "timing.h"
#include "visa.h"

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    fprintf(stderr, "usage: visa_timeouts RESOURCE ASKED-MS ROUNDS [COMMAND]\n");
    return 2;
  }
  const ViUInt32 asked = (ViUInt32)strtoul(argv[2], NULL, 10);
  enum { kMostRounds = 1000 };
  static double times[kMostRounds];
  const int rounds = atoi(argv[3]);
  if (rounds < 1 || rounds > kMostRounds) {
    fprintf(stderr, "visa_timeouts: ROUNDS is 1 to %d\n", kMostRounds);
    return 2;
  }
  char command[256] = "";
  if (argc == 5) snprintf(command, sizeof command, "%s\n", argv[4]);
  ViSession rm = VI_NULL, vi = VI_NULL;
  ViStatus st = viOpenDefaultRM(&rm);
  if (st == VI_SUCCESS) st = viOpen(rm, argv[1], VI_NO_LOCK, 0, &vi);
  if (st != VI_SUCCESS) {
    fprintf(stderr, "visa_timeouts: cannot open %s: status 0x%08lX\n", argv[1], (unsigned long)(ViUInt32)st);
    return 1;
  }
  viSetAttribute(vi, VI_ATTR_TMO_VALUE, asked);
  unsigned char buf[64];
  for (int i = 0; i < rounds; ++i) {
    ViUInt32 n = 0;
    if (command[0] != '\0' && viWrite(vi, (ViConstBuf)command, (ViUInt32)strlen(command), &n) != VI_SUCCESS) {
      fprintf(stderr, "visa_timeouts: the write failed\n");
      return 1;
    }
    const double t0 = nowMs();
    st = viRead(vi, buf, sizeof buf, &n);
    times[i] = nowMs() - t0;
    if (st != VI_ERROR_TMO) {
      fprintf(stderr, "visa_timeouts: the read gave 0x%08lX, not a timeout\n", (unsigned long)(ViUInt32)st);
      return 1;
    }
  }
  sortTimes(times, rounds);
  printf("%.1f %.1f\n", times[rounds / 2], times[rounds - 1]);
  viClose(vi);
  viClose(rm);
  return 0;
}
