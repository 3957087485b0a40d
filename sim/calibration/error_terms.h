#pragma once
// The 12-term error model of a two-port analyser at one frequency, and its arithmetic: what the
// receivers read (raw) for a device, and the device that a raw reading stands for (correction).
//
// Port p driving (p = 1 forward, p = 2 reverse), with q the other port:
//   directivity e_D, source match e_S and reflection tracking e_R of port p (a one-port analyser
//   on that port: raw = e_D + e_R * G / (1 - e_S * G));
//   load match e_L (what port q shows the device while p drives), transmission tracking e_T and
//   isolation e_X (leakage from p's source into q's receiver).
// In the usual notation, forward: e00, e11, e10e01, e22, e10e32, e30; reverse: e33', e22',
// e23'e32', e11', e23'e01', e03'.
#include <complex>

#include "devices/device_model.h"

namespace sim {

using Complex = std::complex<double>;

struct ErrorTerms {
  // By port: index 0 is port 1 (and, for the two-port terms, port 1 driving).
  Complex directivity[2]{};
  Complex sourceMatch[2]{};
  Complex reflectionTracking[2]{};
  Complex loadMatch[2]{};
  Complex transmissionTracking[2]{};
  Complex isolation[2]{};

  // The ideal analyser: raw readings are the device.
  static ErrorTerms ideal();
  bool operator==(const ErrorTerms&) const = default;
};

// Each of the 12 terms in a fixed order (directivity, source match, reflection tracking, load
// match, transmission tracking, isolation; each port 1 then port 2), with its index 0 to 11.
template <class Terms, class Each>
void forEachTerm(Terms& e, Each each) {
  int k = 0;
  for (auto* kind :
       {e.directivity, e.sourceMatch, e.reflectionTracking, e.loadMatch, e.transmissionTracking, e.isolation})
    for (int p = 0; p < 2; ++p) each(k++, kind[p]);
}

// What the analyser reads for a device with these S-parameters (S11 S21 S12 S22).
SMatrix rawReading(const ErrorTerms& e, const SMatrix& device);
// The device behind a raw two-port reading: full correction with all 12 terms.
SMatrix correctTwoPort(const ErrorTerms& e, const SMatrix& raw);
// The reflection behind a raw reflection reading at port p (1 or 2): the one-port terms alone.
Complex correctOnePort(const ErrorTerms& e, int port, Complex raw);

}  // namespace sim
