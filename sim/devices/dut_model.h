#pragma once
// The built-in devices under test: a load at the end of a short lossy 50-ohm line. S11 follows
// from circuit theory, so |S11| <= 1 and the trace looks like a real one-port measurement.
#include <string_view>

#include "devices/device_model.h"

namespace sim {

enum class LoadKind { SeriesRlc, ParallelRlc, Open, Short, Match };

bool parseLoadKind(std::string_view name, LoadKind& kind);

class LineTerminatedLoad : public DeviceModel {
 public:
  explicit LineTerminatedLoad(LoadKind load) : load_(load) {}
  std::complex<double> s11(double frequencyHz) const override;

 private:
  std::complex<double> loadReflection(double frequencyHz) const;
  LoadKind load_;
};

// For --help: the models and their physics.
const char* builtInModelsHelp();

}  // namespace sim
