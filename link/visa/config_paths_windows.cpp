// Where the configuration of known instruments lives on Windows: the user's roaming application
// data, then the machine's.
#include <cstdlib>

#include "known_resources.h"

namespace visa {

std::vector<std::string> configurationFiles() {
  if (const char* only = std::getenv("S11VISA_RESOURCES")) return {only};
  std::vector<std::string> files;
  if (const char* user = std::getenv("APPDATA"); user && *user)
    files.push_back(std::string(user) + "\\s11visa\\resources.conf");
  if (const char* machine = std::getenv("PROGRAMDATA"); machine && *machine)
    files.push_back(std::string(machine) + "\\s11visa\\resources.conf");
  return files;
}

}  // namespace visa
