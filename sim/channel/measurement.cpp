/*
 * Simulates sweeps lazily: starting one records its plan and end time, and the values are computed
 * when they are next needed. startSweep() sets sweeping_, doneAt_ and pendingTake_, and
 * takeCompletedSweeps() later folds those sweeps into traces_. A channel that sweeps continuously
 * without a trigger needs no start: rawTraces() works out from heldAt_ how many sweeps have
 * passed. measureInto() makes the readings for both traces and calibration standards. Time is
 * passed in by the caller.
 */
#include "channel/measurement.h"

#include <algorithm>
#include <cmath>

#include "channel/averaging.h"
#include "channel/trace_formats.h"

namespace sim {
namespace {

// Real and imaginary parts each get this sigma, so the division by the root of 2 makes their
// combined rms equal the level: -100 dB is 1e-5 in all, about 7.07e-6 per part.
double sigmaOf(double noiseDb) { return std::pow(10.0, noiseDb / 20.0) / std::sqrt(2.0); }

bool sweepsOnTrigger(const ChannelSettings& s) { return s.trigger != TriggerSource::Immediate; }

std::vector<double> frequencyAxis(double startHz, double stopHz, int points, bool logSweep) {
  std::vector<double> f(static_cast<size_t>(std::max(points, 0)));
  for (int i = 0; i < points; ++i) {
    // A single point sits at the start frequency, avoiding a division by zero.
    const double x = points > 1 ? static_cast<double>(i) / (points - 1) : 0.0;
    // Three points from 100 Hz to 10 kHz put the middle one at 1 kHz in a log sweep, at 5.05 kHz
    // in a linear one.
    f[static_cast<size_t>(i)] = logSweep ? startHz * std::pow(stopHz / startHz, x) : startHz + x * (stopHz - startHz);
  }
  return f;
}

}  // namespace

// A noiseDb of exactly 0 means no noise, not the sigma that 0 dB would give.
Measurement::Measurement(std::shared_ptr<const DeviceModel> device, std::shared_ptr<const ErrorModel> errors,
                         const MeasurementConfig& config)
    : device_(std::move(device)),
      errors_(std::move(errors)),
      config_(config),
      noiseSigma_(config.noiseDb == 0 ? 0.0 : sigmaOf(config.noiseDb)),
      rng_(config.noiseSeed) {}

double minimumSweepTime(const ChannelSettings& s) {
  return s.points * (1.0 / s.ifBandwidthHz + Measurement::kSettlingPerPointS);
}

double sweepTime(const ChannelSettings& s) {
  const double shortest = minimumSweepTime(s);
  // A requested time below the shortest possible is raised to it.
  return s.sweepTimeAuto ? shortest : std::max(s.sweepTimeS, shortest);
}

void Measurement::startSweep(const ChannelSettings& s, bool rfOn, double startAt) {
  // The sweeps that completed before are measured first: no sweep is lost to the average because
  // nobody read it before the next began.
  if (pendingTake_) takeCompletedSweeps(s.effectiveAverageCount());
  // Lets go of the last acquisition's abort flag, so aborting this sweep does not mark that
  // acquisition as aborted.
  acquiring_.reset();
  // The lines from here overwrite what takeCompletedSweeps() reads, which is why the take above
  // comes first.
  sweepingCount_ = s.sweepCount;
  doneAt_ = startAt + sweepingCount_ * sweepDuration(s);
  // The plan is a snapshot: settings changed later do not alter what this sweep measures.
  sweeping_ = planOf(s, rfOn);
  pendingTake_ = true;
  armed_ = false;
  ++events_;
}

void Measurement::clearAverage(const ChannelSettings& s, double now) {
  // Finished sweeps are folded in before the count is zeroed; left pending, they would enter the
  // new average.
  if (pendingTake_ && !running(now)) takeCompletedSweeps(s.effectiveAverageCount());
  averaged_ = 0;
}

void Measurement::takeCompletedSweeps(int averageCount) {
  pendingTake_ = false;
  // Passing doneAt_ dates the traces from the end of the sweeps, not from the moment they are
  // read.
  take(sweeping_, sweepingCount_, averageCount, doneAt_);
}

bool Measurement::initiate(const ChannelSettings& s, bool rfOn, double now, double startAt) {
  if (pending(now)) return false;
  // With a trigger source the channel is only armed; trigger() starts the sweep later.
  if (sweepsOnTrigger(s)) {
    armed_ = true;
    ++events_;
  } else {
    startSweep(s, rfOn, startAt);
  }
  return true;
}

bool Measurement::waitsForTrigger(const ChannelSettings& s, double now) const {
  if (running(now)) return false;
  // A continuous channel with a trigger source waits even when no INITiate has armed it.
  const bool waiting = armed_ || (s.continuous && sweepsOnTrigger(s));
  // No trigger input: an EXTernal source is never fired by a remote trigger.
  return waiting && s.trigger != TriggerSource::External;
}

bool Measurement::trigger(const ChannelSettings& s, bool rfOn, double now, double startAt) {
  if (!waitsForTrigger(s, now)) return false;
  startSweep(s, rfOn, startAt);
  return true;
}

void Measurement::abort(double now) {
  if (!pending(now)) return;
  if (running(now)) {
    doneAt_ = now;
    // The interrupted sweeps are dropped, so traces_ keeps what it held before them.
    pendingTake_ = false;
    // The flag is shared with the Acquisition handed out, so its holder sees the abort.
    if (acquiring_) *acquiring_ = true;
  }
  armed_ = false;
  ++events_;
}

Measurement::Activity Measurement::activity(const ChannelSettings& s, double now) const {
  // Sweeping continuously with no trigger to wait for, the channel never stops sweeping.
  if (running(now) || (s.continuous && !sweepsOnTrigger(s))) return Activity::Sweeping;
  if (armed_ || (s.continuous && sweepsOnTrigger(s))) return Activity::WaitingForTrigger;
  return Activity::Idle;
}

std::vector<double> sweepFrequencies(const ChannelSettings& s) {
  return frequencyAxis(s.startHz, s.stopHz, s.points, s.logSweep);
}

std::size_t traceBytes(const Trace4& t) {
  std::size_t n = sizeof(Trace4);
  for (const auto& v : t) n += v.capacity() * sizeof(Complex);
  return n;
}

std::size_t acquisitionBytes(int points) {
  return sizeof(Acquisition) +
         static_cast<std::size_t>(kSParameterCount) * static_cast<std::size_t>(points) * sizeof(Complex);
}

Stimulus stimulusOf(const ChannelSettings& s) { return {s.startHz, s.stopHz, s.points, s.logSweep}; }

void Measurement::measureInto(Trace4& out, const DeviceModel* device, const std::vector<double>& frequencies,
                              bool linear, double keep, double sigma) {
  // The distribution requires a positive deviation; the 1.0 is a filler, as nothing is drawn when
  // sigma is 0.
  std::normal_distribution<double> noise(0.0, sigma > 0 ? sigma : 1.0);
  SweepTerms errors(*errors_, frequencies, linear);
  if (std::any_of(out.begin(), out.end(), [&](const auto& t) { return t.size() != frequencies.size(); })) {
    // Made whole before it replaces the old traces: a failed allocation leaves them as they were,
    // all four of one length.
    Trace4 fresh;
    for (auto& t : fresh) t.resize(frequencies.size());
    out = std::move(fresh);
  }
  for (size_t i = 0; i < frequencies.size(); ++i) {
    // RF off: nothing reaches the device or the receivers, which see only their own noise.
    const SMatrix raw = device ? rawReading(errors(i), device->sParameters(frequencies[i])) : SMatrix{};
    for (int k = 0; k < kSParameterCount; ++k) {
      std::complex<double>& v = out[k][i];
      // With keep 0.75, a held 0.4 and a raw 0.8 become 0.3 + 0.2 = 0.5; keep 0 replaces the held
      // value.
      v = keep * v + (1 - keep) * raw[k];
      if (sigma > 0) {
        // Two separate statements fix the order of the draws, so that one seed gives the same
        // noise each time.
        const double re = noise(rng_);
        const double im = noise(rng_);
        v += std::complex<double>(re, im);
      }
    }
  }
}

Acquisition Measurement::acquire(const ChannelSettings& s, Standard standard, bool rfOn, double startAt) {
  // Sweeps still pending are taken first, because doneAt_, which dates them, is overwritten below.
  if (pendingTake_) takeCompletedSweeps(s.effectiveAverageCount());
  const int sweeps = s.effectiveAverageCount();
  Acquisition a;
  a.stimulus = stimulusOf(s);
  a.readyAt = startAt + sweeps * sweepDuration(s);
  acquiring_ = std::make_shared<bool>(false);
  a.aborted = acquiring_;
  const double sigma = (rfOn ? noiseSigma_ : sigmaOf(kNoiseFloorDb)) * foldSweeps(0, sweeps, sweeps).noise;
  const StandardDevice device(standard);
  // The standard takes the place of the device under test while the error model stays the same.
  // The values are computed at once, though the acquisition is dated ready only at readyAt.
  measureInto(a.raw, rfOn ? &device : nullptr, sweepFrequencies(s), !s.logSweep, 0, sigma);
  doneAt_ = a.readyAt;
  ++events_;
  return a;
}

void Measurement::take(const Plan& plan, long long sweeps, int averageCount, double now) {
  const std::vector<double> frequencies = frequencyAxis(plan.startHz, plan.stopHz, plan.points, plan.logSweep);
  // The average goes on only for an unchanged plan with traces of the right length; otherwise it
  // starts again from zero.
  const bool sameTraces = held_ == plan && traces_[0].size() == frequencies.size();
  const AverageStep step = foldSweeps(sameTraces ? averaged_ : 0, averageCount, sweeps);
  const double sigma = (plan.rfOn ? noiseSigma_ : sigmaOf(kNoiseFloorDb)) * step.noise;
  measureInto(traces_, plan.rfOn ? device_.get() : nullptr, frequencies, !plan.logSweep, step.keep, sigma);
  // Channel::traces() compares this number to tell whether its corrected copy is still current.
  ++dataVersion_;
  held_ = plan;
  heldAt_ = now;
  averaged_ = step.in;
}

const Trace4& Measurement::rawTraces(const ChannelSettings& s, bool rfOn, double now) {
  const int count = s.effectiveAverageCount();
  if (pendingTake_ && !running(now)) takeCompletedSweeps(count);
  // Traces of another plan cannot answer for the present settings, so one sweep is taken at once
  // below, without waiting for its duration.
  const bool stale = !(held_ == planOf(s, rfOn)) || traces_[0].size() != static_cast<size_t>(s.points);
  // Sweeping continuously, the traces are renewed once per sweep: every sweep time that has
  // passed is one more sweep. Without noise a new sweep of the same plan would give the same
  // values, so it is not taken again. Triggered sweeps are taken when they complete, above.
  const bool noisy = noiseSigma_ > 0 || !rfOn;
  const double duration = sweepDuration(s);
  if (stale) {
    take(planOf(s, rfOn), 1, count, now);
  } else if (s.continuous && !sweepsOnTrigger(s) && noisy && now >= heldAt_ + duration) {
    // Only whole sweeps count. Held at 10 s with a duration of 0.5 s and read at 11.7 s, three
    // have passed and the traces are dated 11.5 s, so the remaining 0.2 s counts towards the next.
    const long long sweeps = duration > 0 ? static_cast<long long>((now - heldAt_) / duration) : 1;
    take(planOf(s, rfOn), sweeps, count, duration > 0 ? heldAt_ + static_cast<double>(sweeps) * duration : now);
  }
  return traces_;
}

// The axis for group delay is rebuilt from `s`, so `s` must be the settings the traces were
// measured with. Unformatted data is sent as real and imaginary pairs, two values per point.
DataReply traceData(const ChannelSettings& s, const Trace& selected, const Trace4& traces, bool formatted) {
  const std::vector<std::complex<double>>& trace = traces[selected.parameter];
  DataReply d;
  if (formatted) {
    d.valuesPerPoint = valuesPerPoint(selected.format);
    const bool delay = selected.format == DisplayFormat::GroupDelay;  // the only format that needs the axis
    d.values = formatTrace(trace, delay ? sweepFrequencies(s) : std::vector<double>{}, selected.format);
    return d;
  }
  d.values.reserve(trace.size() * 2);
  for (std::complex<double> v : trace) {
    d.values.push_back(v.real());
    d.values.push_back(v.imag());
  }
  return d;
}

}  // namespace sim
