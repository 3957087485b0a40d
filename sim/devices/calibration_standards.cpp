/*
 * Maps an ideal standard to its frequency-independent S-matrix and to its name in messages; in
 * both switches the through leaves by break, so the final return serves it.
 */
#include "devices/calibration_standards.h"

namespace sim {

SMatrix standardSParameters(Standard s) {
  switch (s) {
    case Standard::Open: return {1.0, 0.0, 0.0, 1.0};
    case Standard::Short: return {-1.0, 0.0, 0.0, -1.0};
    case Standard::Match: return {0.0, 0.0, 0.0, 0.0};
    case Standard::Through: break;
  }
  return {0.0, 1.0, 1.0, 0.0};
}

const char* standardName(Standard s) {
  switch (s) {
    case Standard::Open: return "OPEN";
    case Standard::Short: return "SHORT";
    case Standard::Match: return "MATCH";
    case Standard::Through: break;
  }
  return "THROUGH";
}

}  // namespace sim
