#include "analyser/analyser.h"

#include <algorithm>

namespace sim {

AnalyserState AnalyserState::preset() {
  AnalyserState s;
  ChannelSettings ch = ChannelSettings::fresh(1);
  ch.traces = {{"Trc1", kS11, DisplayFormat::LogMagnitude, {}}};
  ch.selected = "Trc1";
  s.channels.push_back(std::move(ch));
  s.global.windows = {{1, true, {{1, "Trc1"}}}};
  return s;
}

Analyser::Analyser(std::shared_ptr<const DeviceModel> device, const MeasurementConfig& config)
    : device_(std::move(device)), errors_(std::make_shared<const ErrorModel>(config.seed)), config_(config) {
  restore(AnalyserState::preset(), 0);
}

std::unique_ptr<Channel> Analyser::makeChannel(ChannelSettings settings) const {
  MeasurementConfig c = config_;
  // Each channel draws its own noise; channel 1 draws what the analyser always drew.
  c.noiseSeed += static_cast<std::uint64_t>(settings.number - 1) * 0x9E3779B97F4A7C15ULL;
  return std::make_unique<Channel>(std::move(settings), device_, errors_, c);
}

void Analyser::reset(double now) { restore(AnalyserState::preset(), now); }

AnalyserState Analyser::state() const {
  AnalyserState s;
  s.global = global_;
  for (const auto& ch : channels_) s.channels.push_back(ch->settings);
  return s;
}

void Analyser::restore(const AnalyserState& state, double now) {
  abort(now);
  for (const auto& ch : channels_) retiredEvents_ += ch->meas.events() + 1;
  channels_.clear();
  global_ = state.global;
  for (const ChannelSettings& s : state.channels) channels_.push_back(makeChannel(s));
}

Channel* Analyser::channel(int n) {
  for (const auto& ch : channels_)
    if (ch->settings.number == n) return ch.get();
  return nullptr;
}

bool Analyser::addChannel(int n) {
  if (channel(n)) return false;
  auto at = std::find_if(channels_.begin(), channels_.end(), [n](const auto& ch) { return ch->settings.number > n; });
  channels_.insert(at, makeChannel(ChannelSettings::fresh(n)));
  return true;
}

bool Analyser::removeChannel(int n, double now) {
  Channel* ch = channel(n);
  if (!ch || channels_.size() == 1) return false;
  ch->meas.abort(now);
  retiredEvents_ += ch->meas.events() + 1;
  deleteTraces(*ch);
  std::erase_if(channels_, [n](const auto& c) { return c->settings.number == n; });
  if (global_.activeChannel == n) global_.activeChannel = channels_.front()->settings.number;
  return true;
}

size_t Analyser::traceCount() const {
  size_t n = 0;
  for (const auto& ch : channels_) n += ch->settings.traces.size();
  return n;
}

Channel* Analyser::channelOfTrace(const std::string& name) {
  for (const auto& ch : channels_)
    if (ch->settings.findTrace(name)) return ch.get();
  return nullptr;
}

bool Analyser::deleteTrace(const std::string& name) {
  Channel* owner = channelOfTrace(name);
  if (!owner) return false;
  ChannelSettings& s = owner->settings;
  std::erase_if(s.traces, [&](const Trace& t) { return t.name == name; });
  if (s.selected == name) s.selected.clear();
  forgetTrace(name);
  return true;
}

void Analyser::deleteTraces(Channel& ch) {
  for (const Trace& t : ch.settings.traces) forgetTrace(t.name);
  ch.settings.traces.clear();
  ch.settings.selected.clear();
}

void Analyser::forgetTrace(const std::string& name) {
  for (DisplayWindow& w : global_.windows)
    std::erase_if(w.traces, [&](const WindowTrace& t) { return t.trace == name; });
}

bool Analyser::pending(double now) const {
  return std::any_of(channels_.begin(), channels_.end(), [now](const auto& ch) { return ch->meas.pending(now); });
}

bool Analyser::running(double now) const {
  return std::any_of(channels_.begin(), channels_.end(), [now](const auto& ch) { return ch->meas.running(now); });
}

bool Analyser::armed() const {
  return std::any_of(channels_.begin(), channels_.end(), [](const auto& ch) { return ch->meas.armed(); });
}

double Analyser::completesAt() const {
  double at = 0;
  for (const auto& ch : channels_) at = std::max(at, ch->meas.completesAt());
  return at;
}

double Analyser::nextStart(double now) const { return std::max(now, completesAt()); }

void Analyser::abort(double now) {
  for (const auto& ch : channels_) ch->meas.abort(now);
}

std::uint64_t Analyser::events() const {
  std::uint64_t n = retiredEvents_;
  for (const auto& ch : channels_) n += ch->meas.events();
  return n;
}

bool Analyser::trigger(double now) {
  bool any = false;
  for (const auto& ch : channels_) {
    if (!ch->meas.waitsForTrigger(ch->settings, now)) continue;
    ch->meas.trigger(ch->settings, global_.rfOn, now, nextStart(now));
    any = true;
  }
  return any;
}

}  // namespace sim
