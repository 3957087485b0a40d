/*
 * Gathers the acquisitions of calibration standards that a chosen method needs and turns them into
 * error terms, one set per sweep point. define() fixes the method and empties the map, usable()
 * vets a standard and its ports, and add() stores an acquisition under its standard and port.
 * complete() then decides whether the map suffices, and solve() reads the same map without
 * checking again, so it has to follow a successful complete(). The stored entries share one
 * stimulus, because add() drops those of another before it inserts.
 */
#include "channel/calibration_collection.h"

#include "calibration/calibration_solver.h"

namespace sim {
namespace {

constexpr Standard kReflectionStandards[] = {Standard::Open, Standard::Short, Standard::Match};

int portCount(CalMethod m) { return m == CalMethod::TwoPort ? 2 : 1; }

// TwoPort leaves the switch and takes all four standards; Refl takes the open and the short, and
// OnePort everything but the through.
bool usesStandard(CalMethod m, Standard s) {
  switch (m) {
    case CalMethod::Refl: return s == Standard::Open || s == Standard::Short;
    case CalMethod::OnePort: return s != Standard::Through;
    case CalMethod::TwoPort: break;
  }
  return true;
}

std::string described(Standard s, int port, const CalibrationMethod& m) {
  if (s == Standard::Through)
    return "THROUGH between ports " + std::to_string(m.ports[0]) + " and " + std::to_string(m.ports[1]);
  return std::string(standardName(s)) + " on port " + std::to_string(port);
}

}  // namespace

void CalibrationCollection::define(CalibrationMethod m) {
  method_ = std::move(m);
  measured_.clear();
}

// The method is tested first because the later checks dereference it. otherPort is read only for
// the through.
Result<> CalibrationCollection::usable(Standard s, int port, int otherPort) const {
  if (!method_) return Failure{kSettingsConflict, "no calibration method defined"};
  const CalibrationMethod& m = *method_;
  if (!usesStandard(m.method, s))
    return Failure{kSettingsConflict, std::string("the method does not use ") + standardName(s)};
  // ports[1] has a value even when the method has one port, so it counts only when portCount() is
  // 2: a OnePort with ports {1, 2} refuses port 2.
  const bool inMethod = port == m.ports[0] || (portCount(m.method) == 2 && port == m.ports[1]);
  if (!inMethod) return Failure{kSettingsConflict, "port " + std::to_string(port) + " is not in the method"};
  // The through may be named from either end: with ports 1 and 2, both (1, 2) and (2, 1) pass,
  // while (1, 1) does not.
  if (s == Standard::Through && (otherPort == port || !(otherPort == m.ports[0] || otherPort == m.ports[1])))
    return Failure{kSettingsConflict,
                   "the through joins ports " + std::to_string(m.ports[0]) + " and " + std::to_string(m.ports[1])};
  return {};
}

void CalibrationCollection::add(Standard s, int port, Acquisition a) {
  // This runs while `a` still holds its stimulus; the move into the map comes last.
  std::erase_if(measured_, [&](const auto& entry) { return !(entry.second.stimulus == a.stimulus); });
  // A normalization takes one reflection standard: the open or the short last measured.
  if (method_ && method_->method == CalMethod::Refl)
    measured_.erase({s == Standard::Open ? Standard::Short : Standard::Open, port});
  // Only the readings the solution uses are kept: the port's reflection, the leakage a match
  // reads, everything of the through.
  for (int k = 0; k < kSParameterCount; ++k) {
    const bool reflection = k == (port == 1 ? kS11 : kS22);
    const bool leakage = s == Standard::Match && (k == kS21 || k == kS12);
    // Swapping with an empty temporary gives the buffer back. clear() would keep the capacity,
    // which traceBytes() counts.
    if (s != Standard::Through && !reflection && !leakage) std::vector<Complex>().swap(a.raw[k]);
  }
  // The charge is cut after the unused readings are released, so that it matches what the entry
  // goes on holding.
  a.memory.shrinkTo(sizeof(Acquisition) + traceBytes(a.raw));
  // A through belongs to no single port, so it is filed under port 0 and a second one replaces the
  // first, whichever port it was named from.
  measured_[{s, s == Standard::Through ? 0 : port}] = std::move(a);
}

std::size_t CalibrationCollection::bytes() const {
  std::size_t n = 0;
  for (const auto& entry : measured_) n += entry.second.memory.bytes();
  return n;
}

std::size_t CalibrationCollection::freedByAdding(Standard s, int port, const Stimulus& stimulus) const {
  // The same key as add() builds, so that the entry counted is the one that will be overwritten.
  const Key replaced{s, s == Standard::Through ? 0 : port};
  std::size_t n = 0;
  for (const auto& [key, a] : measured_)
    if (key == replaced || !(a.stimulus == stimulus)) n += a.memory.bytes();
  return n;
}

// Null when the standard is not measured. The pointer leads into the map and lasts until that
// entry is erased.
const Acquisition* CalibrationCollection::find(Standard s, int port) const {
  const auto it = measured_.find({s, s == Standard::Through ? 0 : port});
  return it == measured_.end() ? nullptr : &it->second;
}

Result<> CalibrationCollection::complete(const Stimulus& stimulus, double now) const {
  if (!method_) return Failure{kExecutionError, "no calibration method defined"};
  const CalibrationMethod& m = *method_;
  // Being in the map is not enough: the entry must match the stimulus asked about and count as
  // acquired at `now`.
  auto measured = [&](Standard s, int port) {
    const Acquisition* a = find(s, port);
    return a && a->stimulus == stimulus && Measurement::acquired(*a, now);
  };
  auto missing = [&](Standard s, int port) {
    return Failure{kExecutionError, described(s, port, m) + " not measured"};
  };
  // A normalization needs just one of the two standards, so it is settled here and skips the loop
  // below, which would demand both.
  if (m.method == CalMethod::Refl) {
    if (measured(Standard::Open, m.ports[0]) || measured(Standard::Short, m.ports[0])) return {};
    return Failure{kExecutionError, "OPEN or SHORT on port " + std::to_string(m.ports[0]) + " not measured"};
  }
  // The order decides which gap is reported: port by port, open, short, match, and the through
  // last. A TwoPort with nothing measured names the open on its first port.
  for (int i = 0; i < portCount(m.method); ++i)
    for (Standard s : kReflectionStandards)
      if (usesStandard(m.method, s) && !measured(s, m.ports[i])) return missing(s, m.ports[i]);
  if (m.method == CalMethod::TwoPort && !measured(Standard::Through, 0)) return missing(Standard::Through, 0);
  return {};
}

// Dereferences method_ and the results of find() unchecked; complete() must have succeeded on the
// present contents.
Calibration CalibrationCollection::solve() const {
  const CalibrationMethod& m = *method_;
  Calibration cal;
  cal.method = m.method;
  cal.port = m.ports[0];
  const Acquisition* open = find(Standard::Open, m.ports[0]);
  // The short stands in only for a normalization measured without an open; the other methods have
  // an open once complete() is ok.
  const Acquisition& first = open ? *open : *find(Standard::Short, m.ports[0]);
  cal.stimulus = first.stimulus;
  const size_t points = static_cast<size_t>(first.stimulus.points);
  // Terms that the method does not solve keep their ideal value.
  cal.terms.assign(points, ErrorTerms::ideal());
  auto reflection = [](int port) { return port == 1 ? kS11 : kS22; };
  // Fit only for the through, whose four readings add() keeps. For a reflection standard some of
  // these vectors are empty.
  auto reading = [](const Acquisition& a, size_t i) -> SMatrix {
    return {a.raw[kS11][i], a.raw[kS21][i], a.raw[kS12][i], a.raw[kS22][i]};
  };
  for (size_t i = 0; i < points; ++i) {
    ErrorTerms& e = cal.terms[i];
    for (int k = 0; k < portCount(m.method); ++k) {
      const int port = m.ports[k];
      const int r = reflection(port);
      if (m.method == CalMethod::Refl) {
        // A short reflects -1: its reading times -1 is the tracking, as an open's reading is.
        solveNormalization(e, port, open ? open->raw[r][i] : -find(Standard::Short, port)->raw[r][i]);
        continue;
      }
      solveOnePort(e, port, find(Standard::Open, port)->raw[r][i], find(Standard::Short, port)->raw[r][i],
                   find(Standard::Match, port)->raw[r][i]);
    }
    // The isolation and through steps come after the port loop, so solveThrough() receives `e`
    // with both ports already solved.
    if (m.method != CalMethod::TwoPort) continue;
    // Isolation: the leakage both match acquisitions read, each with matches on both ports.
    const Acquisition& match1 = *find(Standard::Match, 1);
    const Acquisition& match2 = *find(Standard::Match, 2);
    SMatrix leakage{};
    // The mean of the two readings: 0.002 and 0.004 give 0.003. The reflection entries of
    // `leakage` stay zero.
    for (SParameter k : {kS21, kS12}) leakage[k] = (match1.raw[k][i] + match2.raw[k][i]) / 2.0;
    solveThrough(e, reading(*find(Standard::Through, 0), i), leakage);
  }
  return cal;
}

}  // namespace sim
