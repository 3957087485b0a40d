/*
 * Finds error terms by name, kind and port, judges whether a calibration's terms can be used, and
 * corrects whole traces with them. One name table serves both the parser and the check, so the
 * check's messages quote names the parser accepts. Ports are counted from 1 by callers and become
 * array indexes in termOf. correctTraces does not run the check itself: unusable terms have to be
 * turned away before they reach it.
 */
#include "calibration/calibration.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace sim {
namespace {

struct TermName {
  const char* name;
  TermKind kind;
};
constexpr TermName kTermNames[] = {
    {"DIRECTIVITY", TermKind::Directivity},         {"SRCMATCH", TermKind::SourceMatch},
    {"REFLTRACK", TermKind::ReflectionTracking},    {"LOADMATCH", TermKind::LoadMatch},
    {"TRANSTRACK", TermKind::TransmissionTracking}, {"ISOLATION", TermKind::Isolation},
};

// Only `a` is folded to capitals, so `upper` must be in capitals already. The cast matters because
// std::toupper is undefined for a negative char.
bool sameLetters(std::string_view a, std::string_view upper) {
  if (a.size() != upper.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != upper[i]) return false;
  return true;
}

// E is deduced as const or not, so both termOf overloads share this one switch. The result is a
// reference to the pair of port values, not a copy.
template <class E>
auto& pick(E& e, TermKind k) {
  switch (k) {
    case TermKind::Directivity: return e.directivity;
    case TermKind::SourceMatch: return e.sourceMatch;
    case TermKind::ReflectionTracking: return e.reflectionTracking;
    case TermKind::LoadMatch: return e.loadMatch;
    case TermKind::TransmissionTracking: return e.transmissionTracking;
    case TermKind::Isolation: break;
  }
  return e.isolation;
}

}  // namespace

std::size_t calibrationBytes(std::size_t points) { return sizeof(Calibration) + points * sizeof(ErrorTerms); }

const char* calMethodName(CalMethod m) {
  switch (m) {
    case CalMethod::Refl: return "REFL";
    case CalMethod::OnePort: return "FOP";
    case CalMethod::TwoPort: break;
  }
  return "TOSM";
}

Result<TermKind> parseTermKind(std::string_view name) {
  for (const TermName& t : kTermNames)
    if (sameLetters(name, t.name)) return t.kind;
  return Failure{kIllegalParameterValue, "no error term " + std::string(name)};
}

bool isOnePortTerm(TermKind k) {
  return k == TermKind::Directivity || k == TermKind::SourceMatch || k == TermKind::ReflectionTracking;
}

// Port a must be 1 or 2; nothing here checks it, and 0 would index before the array.
Complex& termOf(ErrorTerms& e, TermKind k, int a) { return pick(e, k)[a - 1]; }
Complex termOf(const ErrorTerms& e, TermKind k, int a) { return pick(e, k)[a - 1]; }

bool hasTerm(CalMethod m, int port, TermKind k, int a) {
  // With OnePort on port 2, the source match of port 2 is there, but not that of port 1, nor any
  // load match.
  return m == CalMethod::TwoPort || (isOnePortTerm(k) && a == port);
}

std::optional<std::string> termProblem(TermKind k, Complex v) {
  // Tested before the kind, because the kinds that are not tracking pass on the next line whatever
  // their size.
  if (!std::isfinite(v.real()) || !std::isfinite(v.imag())) return "a value that is not finite";
  if (k != TermKind::ReflectionTracking && k != TermKind::TransmissionTracking) return std::nullopt;
  if (v == Complex(0)) return "a tracking term of 0";
  // A magnitude of exactly 1e-6 passes; 5e-7 is refused.
  if (std::abs(v) >= kTrackingFloor) return std::nullopt;
  char text[96];
  std::snprintf(text, sizeof text, "a tracking term of magnitude %g, under the floor of %g", std::abs(v),
                kTrackingFloor);
  return text;
}

std::optional<std::string> firstUnusableTerm(const Calibration& cal) {
  for (size_t i = 0; i < cal.terms.size(); ++i) {
    for (const TermName& t : kTermNames) {
      for (int a = 1; a <= 2; ++a) {
        // Terms the method lacks may still be at their default of 0, which for a tracking term
        // would be reported as a fault.
        if (!hasTerm(cal.method, cal.port, t.kind, a)) continue;
        if (std::optional<std::string> why = termProblem(t.kind, termOf(cal.terms[i], t.kind, a)))
          return *why + " (" + t.name + " of port " + std::to_string(a) + ", point " + std::to_string(i + 1) + ")";
      }
    }
  }
  return std::nullopt;
}

Trace4 correctTraces(const Trace4& raw, CalMethod m, int port, const std::function<ErrorTerms(size_t)>& termsAt) {
  // Starting from a copy leaves the traces a one-port method does not correct at their raw values.
  Trace4 out = raw;
  const size_t n = raw[0].size();
  if (m == CalMethod::TwoPort) {
    for (size_t i = 0; i < n; ++i) {
      // Every corrected parameter depends on all four raw readings of the point, so the other
      // traces must be at least as long as S11's.
      const SMatrix s = correctTwoPort(termsAt(i), {raw[kS11][i], raw[kS21][i], raw[kS12][i], raw[kS22][i]});
      for (int k = 0; k < kSParameterCount; ++k) out[k][i] = s[k];
    }
    return out;
  }
  const int reflection = port == 1 ? kS11 : kS22;
  for (size_t i = 0; i < n; ++i) out[reflection][i] = correctOnePort(termsAt(i), port, raw[reflection][i]);
  return out;
}

}  // namespace sim
