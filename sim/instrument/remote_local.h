#pragma once
// The instrument's remote/local state, as IEEE 488.1 keeps it: one for the instrument, whatever
// transport changes it (VXI-11's device_remote and device_local today; a transport with a local
// lockout message later). Nothing SCPI does changes it, *RST included: it is the interface's, not
// a setting. There is no front panel, so it only shows in the log.
#include <string>

namespace sim {

enum class RemoteLocal { Local, Remote, RemoteWithLocalLockout };

class RemoteLocalState {
 public:
  RemoteLocal get() const { return state_; }
  // Changes the state; what the log says of it ("remote (was local)").
  std::string set(RemoteLocal to);

 private:
  RemoteLocal state_ = RemoteLocal::Local;  // as at power-on
};

}  // namespace sim
