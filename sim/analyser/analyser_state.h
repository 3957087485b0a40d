#pragma once
// Everything a saved state keeps: every channel's settings (traces, formats and markers
// included), the settings all channels share, and the display set-up. Not the measured data, the
// error queue or the status registers. Plain data, so that *SAV, *RCL and state files copy it.
#include <string>
#include <vector>

#include "channel/channel_settings.h"
#include "scpi/block_encoding.h"

namespace sim {

// A display window and the traces it shows, by window trace number.
struct WindowTrace {
  int number = 1;
  std::string trace;
  bool operator==(const WindowTrace&) const = default;
};

struct DisplayWindow {
  int number = 1;
  bool on = true;
  std::vector<WindowTrace> traces;  // in window trace number order
  bool operator==(const DisplayWindow&) const = default;
};

// Bounds, so that no script grows the analyser without end: channels are numbered 1 to
// kMaxChannels, windows 1 to kMaxWindows with window traces 1 to kMaxWindowTraces.
constexpr int kMaxChannels = 16;
constexpr int kMaxWindows = 16;
constexpr int kMaxWindowTraces = 32;

struct GlobalSettings {
  DataFormat format = DataFormat::Ascii;
  bool swapped = true;        // least significant byte first
  bool rfOn = true;           // OUTPut:STATe: one source switch for all channels
  bool displayOn = true;      // DISPlay:ENABle: kept, and shown nowhere
  bool displayUpdate = true;  // SYSTem:DISPlay:UPDate
  int activeChannel = 1;      // INSTrument:NSELect: headers without a channel suffix address it
  bool initScopeAll = true;   // INITiate:SCOPe ALL: a plain INITiate sweeps every channel
  std::vector<DisplayWindow> windows;
  bool operator==(const GlobalSettings&) const = default;
};

struct AnalyserState {
  GlobalSettings global;
  std::vector<ChannelSettings> channels;  // by channel number, at least one
  bool operator==(const AnalyserState&) const = default;

  // The *RST state: channel 1 with Trc1 = S11, shown in window 1.
  static AnalyserState preset();
};

}  // namespace sim
