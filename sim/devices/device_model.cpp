/*
 * Converts between S-parameter names and SParameter values through one table, whose order must
 * match the enum because the enum value is the index.
 */
#include "devices/device_model.h"

#include "ascii.h"

namespace sim {

namespace {
constexpr const char* kNames[kSParameterCount] = {"S11", "S21", "S12", "S22"};
}

bool parseSParameter(std::string_view name, SParameter& out) {
  const std::string upper = ascii::upperCase(name);
  for (int i = 0; i < kSParameterCount; ++i)
    if (upper == kNames[i]) {
      out = static_cast<SParameter>(i);
      return true;
    }
  return false;
}

const char* sParameterName(SParameter p) { return kNames[p]; }

}  // namespace sim
