#include "trace_listing.h"

#include <cmath>
#include <cstring>

#include "text_stream.h"

double sweepFrequencyMHz(const SweepPlan& plan, std::int32_t i) {
  long double span = static_cast<long double>(plan.stop) - static_cast<long double>(plan.start);
  long double f = span * static_cast<long double>(i) / static_cast<long double>(plan.points - 1) +
                  static_cast<long double>(plan.start);
  return static_cast<double>(f);
}

namespace {

// One value as %f writes it. Non-finite values are spelled here, as the GNU C library spells
// them (inf, -inf, nan, -nan), so that every platform's runtime prints the same bytes.
struct ValueText {
  char text[330];  // the widest %f of a double: 309 digits, sign, point and six decimals
  explicit ValueText(double v) {
    if (std::isnan(v)) std::snprintf(text, sizeof text, "%s", std::signbit(v) ? "-nan" : "nan");
    else if (std::isinf(v)) std::snprintf(text, sizeof text, "%s", v < 0 ? "-inf" : "inf");
    else std::snprintf(text, sizeof text, "%f", v);
  }
};

}  // namespace

void printListingLine(std::FILE* console, double frequencyMHz, const ComplexPoint& point) {
  std::fprintf(console, "%g MHz\tRe: %s\tIm: %s\r\n", frequencyMHz, ValueText(point.re).text, ValueText(point.im).text);
  endLine(console);
}

void printTraceListing(std::FILE* console, const SweepPlan& plan, const unsigned char* trace) {
  for (std::int32_t i = 0; i < plan.points && i < kTraceCapacityPoints; ++i) {
    ComplexPoint point;
    std::memcpy(&point, trace + static_cast<size_t>(i) * sizeof point, sizeof point);
    printListingLine(console, sweepFrequencyMHz(plan, i), point);
  }
}
