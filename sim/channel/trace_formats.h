#pragma once
// A trace's formatted data (FDATA): its complex S-parameter per point turned into what the
// display format shows.
#include <complex>
#include <string_view>
#include <vector>

#include "channel/channel_settings.h"

namespace sim {

// The short form a query answers (MLOG, PHAS, ...), and the long forms a command accepts.
const char* formatShortName(DisplayFormat f);
bool parseDisplayFormat(std::string_view word, DisplayFormat& out);
// One value per point, or two (real and imaginary part) for SMITh and POLar.
int valuesPerPoint(DisplayFormat f);

// The values of a trace in a format. MLOGarithmic: dB; MLINear: |S|; PHASe: degrees in
// (-180, 180]; UPHase: degrees, unwrapped from the first point; REAL, IMAGinary; SWR:
// (1 + |S|) / (1 - |S|); SMITh, POLar: re, im; GDELay: seconds, -d(phase)/d(omega), the slope
// taken over the two neighbours of a point (over one at the ends). frequencyHz gives the points'
// frequencies; only the group delay reads them.
std::vector<double> formatTrace(const std::vector<std::complex<double>>& trace, const std::vector<double>& frequencyHz,
                                DisplayFormat f);

}  // namespace sim
