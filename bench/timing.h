/* What the C benchmarks share: the monotonic clock, and sorting times for medians and
 * percentiles. */
#ifndef S11_BENCH_TIMING_H
#define S11_BENCH_TIMING_H

#include <stdlib.h>
#include <time.h>

static inline double nowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static inline int byValue(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

/* Sorts v. */
static inline void sortTimes(double* v, int n) { qsort(v, (size_t)n, sizeof *v, byValue); }

#endif
