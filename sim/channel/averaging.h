#pragma once
// Sweep averaging as analysers do it: each new sweep enters the running mean with weight
// 1 / min(k, COUNt), k counting the sweeps since the last clear. Up to COUNt sweeps that is their
// plain mean; beyond, an exponential running mean in which the older sweeps fade.
//
// The device is the same in every sweep and only the noise differs, so m sweeps can be folded in
// at once: the old mean keeps a weight, the device's value takes the rest, and the m noise draws
// add up to one Gaussian draw of known size. That keeps a long averaged run as cheap as one sweep.

namespace sim {

struct AverageStep {
  double keep = 0;   // weight of the mean held so far
  double noise = 1;  // the new sweeps' noise, in units of one sweep's noise
  int in = 0;        // sweeps in the mean afterwards, counted up to COUNt
};

// m >= 1 new sweeps into a mean that holds `in` sweeps, with the averaging count `count` (1: no
// averaging, the new sweep alone).
AverageStep foldSweeps(int in, int count, long long m);

}  // namespace sim
