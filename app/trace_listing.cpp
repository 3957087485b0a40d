#include "trace_listing.h"

#include <cstring>

double sweepFrequencyMHz(const SweepPlan& plan, std::int32_t i) {
  long double span = static_cast<long double>(plan.stop) - static_cast<long double>(plan.start);
  long double f = span * static_cast<long double>(i) / static_cast<long double>(plan.points - 1) +
                  static_cast<long double>(plan.start);
  return static_cast<double>(f);
}

void printListingLine(std::FILE* console, double frequencyMHz, const ComplexPoint& point) {
  std::fprintf(console, "%g MHz\tRe: %f\tIm: %f\r\n", frequencyMHz, point.re, point.im);
}

void printTraceListing(std::FILE* console, const SweepPlan& plan, const unsigned char* trace) {
  for (std::int32_t i = 0; i < plan.points && i < kTraceCapacityPoints; ++i) {
    ComplexPoint point;
    std::memcpy(&point, trace + static_cast<size_t>(i) * sizeof point, sizeof point);
    printListingLine(console, sweepFrequencyMHz(plan, i), point);
  }
}
