#pragma once
// vnasim's state files: a saved state as text, one record per line, versioned. Every value is
// written so that it reads back exactly (shortest round-trip decimals, enums as words), and
// reading checks every value against the bounds the commands keep, so that a file can never make
// a state the commands could not.
#include <optional>
#include <string>
#include <string_view>

#include "analyser/analyser_state.h"
#include "scpi/result.h"

namespace sim {

// The first line of a state file; a later vnasim that changes the format raises the number.
constexpr std::string_view kStateFileMagic = "VNASIM-STATE";
// Version 2 adds each channel's correction and calibration; version 1 files still read (their
// channels correct with the factory calibration). Version 3 writes enums as words (MLOG, BUS,
// TOSM) where the older versions wrote their numbers; those still read, by the order the enums
// had then.
constexpr int kStateFileVersion = 3;

std::string writeStateFile(const AnalyserState& state);
// The same, or nothing when the file would pass maxBytes. A state whose calibrations alone
// cannot fit is refused before a byte is formatted, and no more than maxBytes is ever built.
std::optional<std::string> writeStateFile(const AnalyserState& state, size_t maxBytes);
// -250 with "line N: what is wrong" for a file that is not a state file this vnasim reads, or
// one that is cut short or holds a value out of bounds.
Result<AnalyserState> readStateFile(std::string_view text);

}  // namespace sim
