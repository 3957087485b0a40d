/*
 * Decides whether a channel's traces are corrected and with which terms, and keeps the corrected
 * copy for repeated reads. Channel::traces() first has the measurement bring its raw data up to
 * date, then returns that data or its corrected copy, which readTrace() passes on to be formatted.
 */
#include "channel/channel.h"

namespace sim {

std::size_t channelBytes(int points, std::size_t traces) {
  constexpr std::size_t kNameBytes = 64;
  // The factor 2 stands for the raw traces and their corrected copy.
  const std::size_t data = 2 * sizeof(Complex) * kSParameterCount * static_cast<std::size_t>(points);
  return sizeof(Channel) + kNameBytes + traces * (sizeof(Trace) + kNameBytes) + data;
}

bool calibrationSetAside(const ChannelSettings& s) {
  return s.calibration && !(s.calibration->stimulus == stimulusOf(s));
}

bool correctionApplies(const ChannelSettings& s) { return s.correction && !calibrationSetAside(s); }

std::vector<ErrorTerms> activeTerms(const ChannelSettings& s, const ErrorModel& errors) {
  if (s.calibration) return s.calibration->terms;
  const std::vector<double> f = sweepFrequencies(s);
  SweepTerms along(errors, f, !s.logSweep);
  std::vector<ErrorTerms> terms(f.size());
  for (size_t i = 0; i < f.size(); ++i) terms[i] = along(i);
  return terms;
}

const Trace4& Channel::traces(bool rfOn, double now) {
  // This comes before the cache test, since it may take new sweeps and so change the data version
  // compared below.
  const Trace4& raw = meas.rawTraces(settings, rfOn, now);
  if (!rfOn || !correctionApplies(settings)) return raw;
  if (corrected_.dataVersion == meas.dataVersion() && corrected_.calibration == settings.calibration &&
      corrected_.traces[0].size() == raw[0].size())
    return corrected_.traces;
  if (const Calibration* cal = settings.calibration.get()) {
    // Indexing by point holds because correctionApplies() has made sure that the calibration's
    // stimulus, points included, is the channel's.
    corrected_.traces = correctTraces(raw, cal->method, cal->port, [cal](size_t i) { return cal->terms[i]; });
  } else {
    const std::vector<double> f = sweepFrequencies(settings);
    SweepTerms along(meas.errors(), f, !settings.logSweep);
    corrected_.traces = correctTraces(raw, CalMethod::TwoPort, 1, [&](size_t i) { return along(i); });
  }
  // The version and calibration are recorded after the traces, so a correction that throws does
  // not mark the old copy as current.
  corrected_.dataVersion = meas.dataVersion();
  corrected_.calibration = settings.calibration;
  return corrected_.traces;
}

DataReply readTrace(Channel& ch, const Trace& trace, bool rfOn, bool formatted, double now) {
  return traceData(ch.settings, trace, ch.traces(rfOn, now), formatted);
}

}  // namespace sim
