#include "calibration/error_terms.h"

namespace sim {
namespace {

// 1/z by its conjugate: the library's complex division guards against infinities and overflow
// that terms near 1 never meet, and costs several times as much.
Complex reciprocal(Complex z) {
  const double n = z.real() * z.real() + z.imag() * z.imag();
  return {z.real() / n, -z.imag() / n};
}

}  // namespace

ErrorTerms ErrorTerms::ideal() {
  ErrorTerms e;
  for (int p = 0; p < 2; ++p) {
    e.reflectionTracking[p] = 1.0;
    e.transmissionTracking[p] = 1.0;
  }
  return e;
}

SMatrix rawReading(const ErrorTerms& e, const SMatrix& device) {
  const Complex s11 = device[kS11], s21 = device[kS21], s12 = device[kS12], s22 = device[kS22];
  const Complex det = s11 * s22 - s21 * s12;
  // Forward: port 1 drives, port 2 ends in the load match; reverse the other way round.
  const Complex eSf = e.sourceMatch[0], eLf = e.loadMatch[0];
  const Complex eSr = e.sourceMatch[1], eLr = e.loadMatch[1];
  const Complex forward = reciprocal(1.0 - eSf * s11 - eLf * s22 + eSf * eLf * det);
  const Complex reverse = reciprocal(1.0 - eSr * s22 - eLr * s11 + eSr * eLr * det);
  SMatrix raw;
  raw[kS11] = e.directivity[0] + e.reflectionTracking[0] * (s11 - eLf * det) * forward;
  raw[kS21] = e.isolation[0] + e.transmissionTracking[0] * s21 * forward;
  raw[kS22] = e.directivity[1] + e.reflectionTracking[1] * (s22 - eLr * det) * reverse;
  raw[kS12] = e.isolation[1] + e.transmissionTracking[1] * s12 * reverse;
  return raw;
}

SMatrix correctTwoPort(const ErrorTerms& e, const SMatrix& raw) {
  // The raw readings with directivity, isolation and tracking taken out.
  const Complex a = (raw[kS11] - e.directivity[0]) * reciprocal(e.reflectionTracking[0]);
  const Complex b = (raw[kS21] - e.isolation[0]) * reciprocal(e.transmissionTracking[0]);
  const Complex c = (raw[kS12] - e.isolation[1]) * reciprocal(e.transmissionTracking[1]);
  const Complex d = (raw[kS22] - e.directivity[1]) * reciprocal(e.reflectionTracking[1]);
  const Complex eSf = e.sourceMatch[0], eLf = e.loadMatch[0];
  const Complex eSr = e.sourceMatch[1], eLr = e.loadMatch[1];
  const Complex den = reciprocal((1.0 + a * eSf) * (1.0 + d * eSr) - b * c * eLf * eLr);
  SMatrix s;
  s[kS11] = (a * (1.0 + d * eSr) - eLf * b * c) * den;
  s[kS21] = b * (1.0 + d * (eSr - eLf)) * den;
  s[kS12] = c * (1.0 + a * (eSf - eLr)) * den;
  s[kS22] = (d * (1.0 + a * eSf) - eLr * b * c) * den;
  return s;
}

Complex correctOnePort(const ErrorTerms& e, int port, Complex raw) {
  const int i = port - 1;
  const Complex m = raw - e.directivity[i];
  return m * reciprocal(e.reflectionTracking[i] + e.sourceMatch[i] * m);
}

}  // namespace sim
