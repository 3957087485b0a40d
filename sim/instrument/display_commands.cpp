// DISPlay:WINDow and SYSTem:DISPlay: the display set-up that scripts send before measuring.
// vnasim draws nothing; the set-up is kept, read back and saved with the rest of the state.
#include <algorithm>

#include "instrument/command_table.h"
#include "instrument/parameters.h"

namespace sim {
namespace {

// The pointer points into the vector itself, so a later insert or erase on windows leaves it
// dangling; use it before the list changes.
DisplayWindow* findWindow(Call& c, int n) {
  auto& windows = c.global().windows;
  auto it = std::find_if(windows.begin(), windows.end(), [n](const DisplayWindow& w) { return w.number == n; });
  return it == windows.end() ? nullptr : &*it;
}

// The window a command names; -221 when it does not exist.
Result<DisplayWindow*> existingWindow(Call& c) {
  DisplayWindow* w = findWindow(c, c.suffix(0));
  if (!w) return Failure{kSettingsConflict, "no window " + std::to_string(c.suffix(0))};
  return w;
}

// ON creates the window, OFF deletes it.
void windowState(Call& c) {
  const int n = c.suffix(0);
  if (c.unit.query) return c.reply(flag(findWindow(c, n) != nullptr));
  const Result<bool> on = booleanParam(c);
  if (!on) return c.error(on.failure());
  auto& windows = c.global().windows;
  // erase_if returns a count, and the comma with void() turns it into something a void handler may
  // return. Switching off a window that does not exist raises no error.
  if (!*on) return std::erase_if(windows, [n](const DisplayWindow& w) { return w.number == n; }), void();
  if (findWindow(c, n)) return;
  // The list stays sorted by number: with windows 1 and 3, ON for 2 finds 3 and inserts before it;
  // with nothing larger, at is end() and the window goes last.
  auto at = std::find_if(windows.begin(), windows.end(), [n](const DisplayWindow& w) { return w.number > n; });
  windows.insert(at, DisplayWindow{n, true, {}});
}

void windowTraceFeed(Call& c) {
  const Result<DisplayWindow*> window = existingWindow(c);
  if (!window) return c.error(window.failure());
  DisplayWindow* w = *window;
  const int n = c.suffix(1);
  // One search serves as lookup and as insertion point, which relies on traces being sorted by
  // number. With traces 1 and 4 and n = 3 it stops at 4: a query then fails because 4 is not 3,
  // and a feed inserts before 4.
  auto it = std::find_if(w->traces.begin(), w->traces.end(), [n](const WindowTrace& t) { return t.number >= n; });
  if (c.unit.query) {
    if (it == w->traces.end() || it->number != n)
      return c.error(kSettingsConflict, "window " + std::to_string(w->number) + " has no trace " + std::to_string(n));
    return c.reply(quoted(it->trace));
  }
  const Result<std::string> name = stringParam(c, 0);
  if (!name) return c.error(name.failure());
  // The name is checked before the window is touched, so a refused feed leaves the old assignment
  // in place.
  if (!c.analyser.channelOfTrace(*name)) return c.error(kIllegalParameterValue, "no trace " + *name);
  if (it != w->traces.end() && it->number == n) it->trace = *name;
  else w->traces.insert(it, WindowTrace{n, *name});
}

void windowTraceDelete(Call& c) {
  const Result<DisplayWindow*> window = existingWindow(c);
  if (!window) return c.error(window.failure());
  DisplayWindow* w = *window;
  const int n = c.suffix(1);
  // A count of zero means that nothing had this number, which is an error here, unlike switching
  // off a missing window.
  if (!std::erase_if(w->traces, [n](const WindowTrace& t) { return t.number == n; }))
    c.error(kSettingsConflict, "window " + std::to_string(w->number) + " has no trace " + std::to_string(n));
}

void windowCatalog(Call& c) {
  const Result<DisplayWindow*> w = existingWindow(c);
  if (!w) return c.error(w.failure());
  std::string list;
  // Traces 1 and 2 fed by A and B give 1,A,2,B inside one pair of quotes; a window without traces
  // replies with an empty quoted string.
  for (const WindowTrace& t : (*w)->traces)
    list += (list.empty() ? "" : ",") + std::to_string(t.number) + "," + t.trace;
  c.reply(quoted(list));
}

// ONCE updates the display once and leaves the setting as it is.
void displayUpdate(Call& c) {
  if (c.unit.query) return c.reply(flag(c.global().displayUpdate));
  // This test comes before booleanParam because ONCE is not a boolean.
  if (matchesMnemonic(c.params()[0], "ONCE")) return;
  const Result<bool> on = booleanParam(c);
  if (!on) return c.error(on.failure());
  c.global().displayUpdate = *on;
}

// The # places in a pattern are what suffix() counts: suffix(0) is the window, suffix(1) the
// trace. A handler whose row allows Both has to branch on unit.query itself; the delete and
// catalogue handlers do not, so their rows must stay limited to one form.
constexpr CommandRow kRows[] = {
    {.pattern = "DISPlay:WINDow#16[:STATe]",
     .allows = Allows::Both,
     .params = 1,
     .handler = windowState,
     .syntax = "ON|OFF|1|0"},
    {.pattern = "DISPlay:WINDow#16:TRACe#32:FEED",
     .allows = Allows::Both,
     .params = 1,
     .handler = windowTraceFeed,
     .syntax = "'<trace>'"},
    {.pattern = "DISPlay:WINDow#16:TRACe#32:DELete", .allows = Allows::Command, .handler = windowTraceDelete},
    {.pattern = "DISPlay:WINDow#16:CATalog", .allows = Allows::Query, .handler = windowCatalog},
    {.pattern = "SYSTem:DISPlay:UPDate",
     .allows = Allows::Both,
     .params = 1,
     .handler = displayUpdate,
     .syntax = "ON|OFF|ONCE"},
};

}  // namespace

std::span<const CommandRow> displayCommands() { return kRows; }

}  // namespace sim
