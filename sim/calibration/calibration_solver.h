#pragma once
// Error terms from raw readings of ideal standards at one frequency: open (reflection +1),
// short (-1), match (0), through (S21 = S12 = 1, S11 = S22 = 0).
#include "calibration/error_terms.h"

namespace sim {

// REFL: the reflection tracking is the open's reading (or the short's times -1); directivity and
// source match are zero.
void solveNormalization(ErrorTerms& e, int port, Complex tracking);
// Full one-port: directivity, source match and reflection tracking of the port.
void solveOnePort(ErrorTerms& e, int port, Complex open, Complex shorted, Complex match);
// The two-port terms, once both ports' one-port terms are in e: isolation from a reading with
// matches on both ports, load match and transmission tracking from the through's reading.
void solveThrough(ErrorTerms& e, const SMatrix& through, const SMatrix& matches);

}  // namespace sim
