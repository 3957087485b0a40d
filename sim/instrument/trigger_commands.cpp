// INITiate, ABORt and TRIGger: when each channel sweeps.
#include "instrument/command_table.h"
#include "instrument/parameters.h"

namespace sim {
namespace {

void initContinuous(Call& c) {
  if (c.unit.query) return c.reply(flag(c.settings().continuous));
  const Result<bool> on = booleanParam(c);
  if (!on) return c.error(on.failure());
  c.settings().continuous = *on;
  // Sweeping continuously, nothing waits for an INITiate: a sweep it armed is no longer pending.
  if (*on && c.meas().armed()) c.meas().abort(c.now);
}

// Why channel ch cannot start a single sweep now; null when it can.
const char* initRefusal(Channel& ch, double now) {
  if (ch.settings.continuous) return "continuous sweep is on";
  if (ch.meas.running(now)) return "a sweep is running";
  if (ch.meas.armed()) return "a sweep is armed";
  return nullptr;
}

// INITiate<n> sweeps channel n; a plain INITiate sweeps the active channel, or with the scope ALL
// every channel in single-sweep mode, one after another. Channels sweeping continuously need no
// INITiate; one refuses it with -213, as does a channel whose sweep is pending.
void initImmediate(Call& c) {
  const bool all = !c.channelGiven && c.global().initScopeAll;
  std::vector<Channel*> start;
  if (all) {
    for (const auto& ch : c.analyser.channels()) {
      if (ch->settings.continuous) continue;
      if (const char* why = initRefusal(*ch, c.now)) {
        const bool several = c.analyser.channels().size() > 1;
        return c.error(kInitIgnored, (several ? "channel " + std::to_string(ch->settings.number) + ": " : "") + why);
      }
      start.push_back(ch.get());
    }
    if (start.empty()) return c.error(kInitIgnored, "continuous sweep is on");
  } else {
    if (const char* why = initRefusal(*c.channel, c.now)) return c.error(kInitIgnored, why);
    start.push_back(c.channel);
  }
  for (Channel* ch : start) ch->meas.initiate(ch->settings, c.global().rfOn, c.now, c.analyser.nextStart(c.now));
}

void initScope(Call& c) {
  if (c.unit.query) return c.reply(c.global().initScopeAll ? "ALL" : "SING");
  const Result<int> scope = choiceParam(c, {"ALL", "SINGle"});
  if (!scope) return c.error(scope.failure());
  c.global().initScopeAll = *scope == 0;
}

void abortSweep(Call& c) { c.analyser.abort(c.now); }

void triggerSource(Call& c) {
  if (c.unit.query) return c.reply(triggerSourceName(c.settings().trigger));
  const Result<int> source = choiceParam(c, {"IMMediate", "BUS", "MANual", "EXTernal"});
  if (!source) return c.error(source.failure());
  c.settings().trigger = static_cast<TriggerSource>(*source);
}

// A trigger starts every channel that waits for one (TRIGger<n>: channel n only).
void triggerNow(Call& c) {
  if (c.channelGiven) {
    if (c.meas().trigger(c.settings(), c.global().rfOn, c.now, c.analyser.nextStart(c.now))) return;
  } else if (c.analyser.trigger(c.now)) {
    return;
  }
  if (c.analyser.running(c.now)) return c.error(kTriggerIgnored, "a sweep is running");
  for (const auto& ch : c.analyser.channels())
    if (ch->settings.trigger == TriggerSource::External && ch->meas.armed())
      return c.error(kTriggerIgnored, "the trigger source is EXTernal");
  c.error(kTriggerIgnored, "no sweep waits for a trigger");
}

constexpr CommandRow kRows[] = {
    {.pattern = "INITiate#:CONTinuous",
     .allows = Allows::Both,
     .params = 1,
     .handler = initContinuous,
     .syntax = "ON|OFF|1|0"},
    {.pattern = "INITiate#[:IMMediate]", .allows = Allows::Command, .handler = initImmediate},
    {.pattern = "INITiate#[:IMMediate]:SCOPe",
     .allows = Allows::Both,
     .params = 1,
     .handler = initScope,
     .syntax = "ALL|SINGle"},
    {.pattern = "ABORt", .allows = Allows::Command, .handler = abortSweep},
    // A new source ends what waits for the old one, as ABORt does.
    {.pattern = "TRIGger#[:SEQuence]:SOURce",
     .allows = Allows::Both,
     .params = 1,
     .handler = triggerSource,
     .syntax = "IMMediate|BUS|MANual|EXTernal",
     .abortsSweep = true},
    {.pattern = "TRIGger#[:SEQuence][:IMMediate]", .allows = Allows::Command, .handler = triggerNow},
    {.pattern = "*TRG", .allows = Allows::Command, .handler = triggerNow},
};

}  // namespace

std::span<const CommandRow> triggerCommands() { return kRows; }

}  // namespace sim
