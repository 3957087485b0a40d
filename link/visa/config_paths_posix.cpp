// Where the configuration of known instruments lives on Linux: the XDG user directory, then /etc.
#include <cstdlib>

#include "known_resources.h"

namespace visa {

std::vector<std::string> configurationFiles() {
  if (const char* only = std::getenv("S11VISA_RESOURCES")) return {only};
  std::vector<std::string> files;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
    files.push_back(std::string(xdg) + "/s11visa/resources.conf");
  else if (const char* home = std::getenv("HOME"); home && *home == '/')
    files.push_back(std::string(home) + "/.config/s11visa/resources.conf");
  files.emplace_back("/etc/s11visa/resources.conf");
  return files;
}

}  // namespace visa
