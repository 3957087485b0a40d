#include "analyser/measurement.h"

#include <algorithm>
#include <cmath>

#include "analyser/status_registers.h"

namespace sim {
namespace {

double sigmaOf(double noiseDb) { return std::pow(10.0, noiseDb / 20.0) / std::sqrt(2.0); }

bool sweepsOnTrigger(const Settings& s) { return s.trigger != TriggerSource::Immediate; }

}  // namespace

Measurement::Measurement(std::shared_ptr<const DeviceModel> device, const MeasurementConfig& config)
    : device_(std::move(device)),
      config_(config),
      noiseSigma_(config.noiseDb == 0 ? 0.0 : sigmaOf(config.noiseDb)),
      rng_(config.seed) {}

double minimumSweepTime(const Settings& s) {
  return s.points * (1.0 / s.ifBandwidthHz + Measurement::kSettlingPerPointS);
}

double sweepTime(const Settings& s) {
  const double shortest = minimumSweepTime(s);
  return s.sweepTimeAuto ? shortest : std::max(s.sweepTimeS, shortest);
}

void Measurement::startSweep(const Settings& s, double now) {
  doneAt_ = now + sweepDuration(s);
  sweeping_ = planOf(s);
  pendingTake_ = true;
  armed_ = false;
  ++events_;
}

bool Measurement::initiate(const Settings& s, double now) {
  if (pending(now)) return false;
  if (sweepsOnTrigger(s)) {
    armed_ = true;
    ++events_;
  } else {
    startSweep(s, now);
  }
  return true;
}

bool Measurement::trigger(const Settings& s, double now) {
  if (running(now)) return false;
  const bool waiting = armed_ || (s.continuous && sweepsOnTrigger(s));
  // No trigger input: an EXTernal source is never fired by a remote trigger.
  if (!waiting || s.trigger == TriggerSource::External) return false;
  startSweep(s, now);
  return true;
}

void Measurement::abort(double now) {
  if (!pending(now)) return;
  if (running(now)) {
    doneAt_ = now;
    pendingTake_ = false;
  }
  armed_ = false;
  ++events_;
}

int Measurement::operationCondition(const Settings& s, double now) const {
  int c = 0;
  // Sweeping continuously with no trigger to wait for, the analyser never stops sweeping.
  if (running(now) || (s.continuous && !sweepsOnTrigger(s))) c |= kOperSweeping;
  else if (armed_ || (s.continuous && sweepsOnTrigger(s))) c |= kOperWaitingForTrigger;
  return c;
}

void Measurement::take(const Plan& plan, double now) {
  trace_.resize(static_cast<size_t>(plan.points));
  for (int i = 0; i < plan.points; ++i) {
    const double x = plan.points > 1 ? static_cast<double>(i) / (plan.points - 1) : 0.0;
    const double f = plan.logSweep ? plan.startHz * std::pow(plan.stopHz / plan.startHz, x)
                                   : plan.startHz + x * (plan.stopHz - plan.startHz);
    // RF off: nothing reaches the device, and the receiver sees its own noise floor.
    std::complex<double> s = plan.rfOn ? device_->s11(f) : 0.0;
    const double sigma = plan.rfOn ? noiseSigma_ : sigmaOf(kNoiseFloorDb);
    if (sigma > 0) {
      std::normal_distribution<double> n(0.0, sigma);
      const double re = n(rng_);
      const double im = n(rng_);
      s += std::complex<double>(re, im);
      if (std::abs(s) > 1.0) s /= std::abs(s);  // a passive device never reflects more than it gets
    }
    trace_[static_cast<size_t>(i)] = s;
  }
  held_ = plan;
  heldAt_ = now;
}

const std::vector<std::complex<double>>& Measurement::trace(const Settings& s, double now) {
  if (pendingTake_ && !running(now)) {
    pendingTake_ = false;
    take(sweeping_, doneAt_);
  }
  const bool stale = !(held_ == planOf(s));
  // Sweeping continuously, the trace is renewed once per sweep; without noise a new sweep of the
  // same plan would give the same values, so it is not taken again.
  // Triggered sweeps are taken when they complete, above.
  const bool noisy = noiseSigma_ > 0 || !s.rfOn;
  const bool nextSweep = s.continuous && !sweepsOnTrigger(s) && noisy && now >= heldAt_ + sweepDuration(s);
  if (stale || nextSweep) take(planOf(s), now);
  return trace_;
}

DataReply readTrace(const Settings& s, Measurement& meas, bool formatted, double now) {
  DataReply d{{}, formatted ? 1 : 2, s.format, s.swapped};
  const std::string param = s.selectedParameter();
  const bool reflection = param == "S11" || param == "S22";
  const std::vector<std::complex<double>>& trace = meas.trace(s, now);
  d.values.reserve(trace.size() * static_cast<size_t>(d.valuesPerPoint));
  for (std::complex<double> v : trace) {
    if (!reflection) v = 0.0;
    if (formatted) {
      d.values.push_back(20 * std::log10(std::max(std::abs(v), 1e-10)));
    } else {
      d.values.push_back(v.real());
      d.values.push_back(v.imag());
    }
  }
  return d;
}

}  // namespace sim
