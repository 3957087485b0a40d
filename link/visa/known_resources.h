#pragma once
// The configuration file of known instruments: what viFindRsrc lists, and the aliases viOpen and
// viParseRsrc take for resource names. Plain text, one resource per line, its aliases after it:
//
//   # the lab's analyser, and vnasim on this machine
//   TCPIP0::192.0.2.17::inst0::INSTR   bench-vna
//   TCPIP::localhost::8888::SOCKET     vnasim sim
//
// Fields are separated by blanks; '#' starts a comment. A line whose first field is not a name of
// a resource this library opens (TCPIP SOCKET or VXI-11 INSTR) is skipped. The file is read at each use, so edits take
// effect at once. Where it is: see configurationFiles().
#include <string>
#include <vector>

namespace visa {

struct KnownResource {
  std::string name;  // canonical
  std::vector<std::string> aliases;
};

// The files read, in order: S11VISA_RESOURCES when set (one file); else the user's
// (~/.config/s11visa/resources.conf; %APPDATA%\s11visa\resources.conf on Windows), then the
// machine's (/etc/s11visa/resources.conf; %PROGRAMDATA%\s11visa\resources.conf).
std::vector<std::string> configurationFiles();

std::vector<KnownResource> knownResources();
// The resource name an alias stands for (aliases are matched without regard to case).
bool lookUpAlias(const char* alias, std::string& name);

}  // namespace visa
