#include "calibration/calibration_solver.h"

namespace sim {

void solveNormalization(ErrorTerms& e, int port, Complex tracking) {
  const int i = port - 1;
  e.directivity[i] = 0.0;
  e.sourceMatch[i] = 0.0;
  e.reflectionTracking[i] = tracking;
}

void solveOnePort(ErrorTerms& e, int port, Complex open, Complex shorted, Complex match) {
  // raw = D + R * G / (1 - S * G): the match gives D; with a = open - D and b = short - D,
  // a (1 - S) = R and b (1 + S) = -R.
  const int i = port - 1;
  const Complex a = open - match, b = shorted - match;
  e.directivity[i] = match;
  e.sourceMatch[i] = (a + b) / (a - b);
  e.reflectionTracking[i] = 2.0 * a * b / (b - a);
}

void solveThrough(ErrorTerms& e, const SMatrix& through, const SMatrix& matches) {
  e.isolation[0] = matches[kS21];
  e.isolation[1] = matches[kS12];
  // Driving port p, the through shows port p the other port's load match L behind it:
  // raw = D + R * L / (1 - S * L), and raw transmission = X + T / (1 - S * L).
  const SParameter reflection[2] = {kS11, kS22};
  const SParameter transmission[2] = {kS21, kS12};
  for (int p = 0; p < 2; ++p) {
    const Complex m = through[reflection[p]] - e.directivity[p];
    const Complex load = m / (e.reflectionTracking[p] + e.sourceMatch[p] * m);
    e.loadMatch[p] = load;
    e.transmissionTracking[p] = (through[transmission[p]] - e.isolation[p]) * (1.0 - e.sourceMatch[p] * load);
  }
}

}  // namespace sim
