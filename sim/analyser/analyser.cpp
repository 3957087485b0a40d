/*
 * Holds the analyser's channels, global settings and saved states, and charges their memory to one
 * budget. A whole state goes in through restore, which checks the budget, builds the new channels
 * and only then swaps them in; reset and the constructor take the same path. Windows and channels
 * are tied together by trace name alone, so deleting traces or a channel also clears the windows.
 * Timing questions are put to each channel's measurement and combined, and trigger uses them to
 * start sweeps after those already under way.
 */
#include "analyser/analyser.h"

#include <algorithm>

namespace sim {

AnalyserState AnalyserState::preset() {
  AnalyserState s;
  ChannelSettings ch = ChannelSettings::fresh(1);
  ch.traces = {{"Trc1", kS11, DisplayFormat::LogMagnitude, {}}};
  ch.selected = "Trc1";
  s.channels.push_back(std::move(ch));
  // The window finds its trace by name, so this must stay the same name as in ch.traces and
  // ch.selected.
  s.global.windows = {{1, true, {{1, "Trc1"}}}};
  return s;
}

namespace {

std::size_t settingsBytes(const ChannelSettings& s) { return channelBytes(s.points, s.traces.size()); }

}  // namespace

// An estimate for the budget, with a flat 64 bytes for each name. A trace shown in one window thus
// adds sizeof(Trace) + sizeof(WindowTrace) + 128. Calibrations are left out, as they are counted
// under a use of their own.
std::size_t stateBytes(const AnalyserState& s) {
  constexpr std::size_t kNameBytes = 64;
  std::size_t n = sizeof(AnalyserState);
  for (const ChannelSettings& ch : s.channels)
    n += sizeof(ChannelSettings) + kNameBytes + ch.traces.size() * (sizeof(Trace) + kNameBytes);
  for (const DisplayWindow& w : s.global.windows)
    n += sizeof(DisplayWindow) + w.traces.size() * (sizeof(WindowTrace) + kNameBytes);
  return n;
}

Analyser::Analyser(std::shared_ptr<const DeviceModel> device, const MeasurementConfig& config, MemoryBudget memory)
    : device_(std::move(device)),
      errors_(std::make_shared<const ErrorModel>(config.seed)),
      config_(config),
      memory_(std::move(memory)) {
  // Runs last because restore needs the device, error model, configuration and budget already in
  // place. There are no channels yet, so nothing is freed or retired.
  reset(0);
}

std::unique_ptr<Channel> Analyser::makeChannel(ChannelSettings settings) {
  MeasurementConfig c = config_;
  // Each channel draws its own noise; channel 1 draws what the analyser always drew.
  c.noiseSeed += static_cast<std::uint64_t>(settings.number - 1) * 0x9E3779B97F4A7C15ULL;
  // Taken before the settings are moved away on the next line. hold returns no failure, so callers
  // ask memory_.room first.
  MemoryCharge held = memory_.hold(MemoryUse::Channels, settingsBytes(settings));
  auto ch = std::make_unique<Channel>(std::move(settings), device_, errors_, c);
  ch->memory = std::move(held);
  return ch;
}

// The preset holds less than any state it replaces, so it always fits.
void Analyser::reset(double now) { (void)restore(AnalyserState::preset(), now); }

// Copies settings only; measurements in progress and collected standards are not part of a state.
AnalyserState Analyser::state() const {
  AnalyserState s;
  s.global = global_;
  for (const auto& ch : channels_) s.channels.push_back(ch->settings);
  return s;
}

Result<> Analyser::restore(const AnalyserState& state, double now) {
  // The state's calibrations that no one here holds yet (a state file's) are counted once each.
  std::vector<const CalibrationRef*> uncounted;
  std::size_t need = 0, freed = 0;
  for (const ChannelSettings& s : state.channels) {
    need += settingsBytes(s);
    const CalibrationRef& cal = s.calibration;
    // Channels may share one calibration: two channels with the same uncounted one add its bytes
    // to need once.
    const bool seen = std::any_of(uncounted.begin(), uncounted.end(), [&](auto* c) { return c->shares(cal); });
    if (cal && !cal.counted() && !seen) {
      uncounted.push_back(&cal);
      need += cal.bytes();
    }
  }
  // The channels go with the standards measured on them. Their calibrations may live on in saved
  // states, and are not counted on.
  for (const auto& ch : channels_) freed += ch->memory.bytes() + ch->collection.bytes();
  const size_t n = state.channels.size();
  const std::string what = "a state of " + std::to_string(n) + (n == 1 ? " channel" : " channels");
  if (Result<> fits = memory_.room(MemoryUse::Channels, need, what, freed); !fits) return fits;
  // Made whole before anything changes: a failed allocation leaves the channels as they were.
  std::vector<std::unique_ptr<Channel>> made;
  made.reserve(state.channels.size());
  for (const ChannelSettings& s : state.channels) made.push_back(makeChannel(s));
  GlobalSettings global = state.global;
  // The pointers refer into the caller's state, which must therefore stay unchanged until here.
  // The charge is put on the shared calibration, not on a channel.
  for (const CalibrationRef* cal : uncounted) cal->count(memory_.hold(MemoryUse::Calibrations, cal->bytes()));
  abort(now);
  // Events of the outgoing channels are kept, plus one each, so the total still rises when new
  // channels start from zero. A channel with 4 events leaves 5 behind. The abort comes first so
  // that whatever it adds is included.
  for (const auto& ch : channels_) retiredEvents_ += ch->meas.events() + 1;
  channels_ = std::move(made);
  global_ = std::move(global);
  return {};
}

// n must be a valid index of saved_. The old state's bytes are offered as freed, so overwriting a
// slot needs room only for the difference, and a refused charge leaves the old state in place.
Result<> Analyser::save(int n) {
  AnalyserState s = state();
  std::optional<SavedState>& slot = saved_[static_cast<std::size_t>(n)];
  const std::size_t freed = slot ? slot->memory.bytes() : 0;
  Result<MemoryCharge> held =
      memory_.charge(MemoryUse::SavedStates, stateBytes(s), "saved state " + std::to_string(n), freed);
  if (!held) return held.failure();
  slot.reset();
  slot.emplace(SavedState{std::move(s), std::move(*held)});
  return {};
}

// Null when the slot is empty. The pointer holds only until the slot is saved again.
const AnalyserState* Analyser::saved(int n) const {
  const std::optional<SavedState>& slot = saved_[static_cast<std::size_t>(n)];
  return slot ? &slot->state : nullptr;
}

// Changes the charge alone; the settings themselves are the caller's to change.
Result<> Analyser::fitChannel(Channel& ch, int points, std::size_t traces) {
  return memory_.resize(ch.memory, MemoryUse::Channels, channelBytes(points, traces),
                        "channel " + std::to_string(ch.settings.number) + " with " + std::to_string(points) +
                            " points and " + std::to_string(traces) + " traces");
}

Channel* Analyser::channel(int n) {
  for (const auto& ch : channels_)
    if (ch->settings.number == n) return ch.get();
  return nullptr;
}

Result<> Analyser::addChannel(int n) {
  // An existing channel counts as success and keeps its settings.
  if (channel(n)) return {};
  const ChannelSettings fresh = ChannelSettings::fresh(n);
  if (Result<> fits = memory_.room(MemoryUse::Channels, settingsBytes(fresh), "channel " + std::to_string(n)); !fits)
    return fits;
  // Goes in before the first higher number, or at the end: adding 2 to channels 1 and 3 gives 1,
  // 2, 3.
  auto at = std::find_if(channels_.begin(), channels_.end(), [n](const auto& ch) { return ch->settings.number > n; });
  channels_.insert(at, makeChannel(fresh));
  return {};
}

bool Analyser::removeChannel(int n, double now) {
  Channel* ch = channel(n);
  // The last channel is never removed, so channels_.front() below has something to return.
  if (!ch || channels_.size() == 1) return false;
  ch->meas.abort(now);
  retiredEvents_ += ch->meas.events() + 1;
  // Must come before the erase, while the trace names can still be read to clear them from the
  // windows.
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

// The first match wins, and windows store no channel number, so a trace name has to be unique
// across the channels.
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
  // No other trace is selected in its place; the channel may be left without a selection.
  if (s.selected == name) s.selected.clear();
  forgetTrace(name);
  (void)fitChannel(*owner, s.points, s.traces.size());  // smaller: always admitted
  return true;
}

void Analyser::deleteTraces(Channel& ch) {
  for (const Trace& t : ch.settings.traces) forgetTrace(t.name);
  ch.settings.traces.clear();
  ch.settings.selected.clear();
  (void)fitChannel(ch, ch.settings.points, 0);  // smaller: always admitted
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

// The latest end over the channels, or 0 when none reports a later time.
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
    // nextStart is asked again for each channel, so sweeps queue up: with now at 2 and a channel
    // completing at 5, the next one triggered starts at 5.
    ch->meas.trigger(ch->settings, global_.rfOn, now, nextStart(now));
    any = true;
  }
  return any;
}

}  // namespace sim
