/*
 * Swaps the stored state for the new one and words the change for the log.
 */
#include "instrument/remote_local.h"

namespace sim {
namespace {

const char* nameOf(RemoteLocal s) {
  switch (s) {
    case RemoteLocal::Local: return "local";
    case RemoteLocal::Remote: return "remote";
    case RemoteLocal::RemoteWithLocalLockout: return "remote with local lockout";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

}  // namespace

std::string RemoteLocalState::set(RemoteLocal to) {
  // The old state is kept first, since the text names both.
  const RemoteLocal was = state_;
  state_ = to;
  return std::string(nameOf(to)) + (was == to ? " (already)" : std::string(" (was ") + nameOf(was) + ")");
}

}  // namespace sim
