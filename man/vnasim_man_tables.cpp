// Keeps the tables of man/vnasim.1 that --help also shows (options, devices, faults, the error
// model's ranges) in step with the code they are made from. Each sits in the page between
//   .\" begin table NAME: ...
//   .\" end table NAME
//   vnasim_man_tables check  man/vnasim.1   exit 1, naming the table, when one differs
//   vnasim_man_tables update man/vnasim.1   rewrites the tables in place
// The page itself is committed whole, so that cross builds and packages need no program to run.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "server/reference_tables.h"

namespace {

constexpr const char* kBegin = ".\\\" begin table ";
constexpr const char* kEnd = ".\\\" end table ";

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Block {
  std::string name;
  size_t first, end;  // the lines between the markers: [first, end)
};

// The marked blocks in order, or a message saying what is wrong with the markers.
bool findBlocks(const std::vector<std::string>& page, std::vector<Block>& blocks, std::string& why) {
  for (size_t i = 0; i < page.size(); ++i) {
    if (startsWith(page[i], kEnd)) {
      why = "line " + std::to_string(i + 1) + ": an end marker without its begin";
      return false;
    }
    if (!startsWith(page[i], kBegin)) continue;
    std::string name = page[i].substr(std::string(kBegin).size());
    name = name.substr(0, name.find(':'));
    size_t j = i + 1;
    while (j < page.size() && !startsWith(page[j], kBegin) && !startsWith(page[j], kEnd)) ++j;
    if (j == page.size() || page[j] != kEnd + name) {
      why = "line " + std::to_string(i + 1) + ": table " + name + " has no \"" + kEnd + name +
            "\" before the next marker";
      return false;
    }
    blocks.push_back({name, i + 1, j});
    i = j;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[1] : "";
  if (mode != "check" && mode != "update") {
    std::fprintf(stderr, "usage: vnasim_man_tables check|update man/vnasim.1\n");
    return 2;
  }
  const std::string path = argv[2];
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "vnasim_man_tables: cannot read %s\n", path.c_str());
    return 2;
  }
  std::stringstream whole;
  whole << in.rdbuf();
  const std::vector<std::string> page = linesOf(whole.str());

  std::vector<Block> blocks;
  std::string why;
  if (!findBlocks(page, blocks, why)) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), why.c_str());
    return 1;
  }
  std::map<std::string, std::vector<std::string>> wanted;
  for (const sim::ManualTable& t : sim::manualTables()) wanted[t.name] = linesOf(t.roff);

  std::vector<std::string> out;
  std::map<std::string, int> seen;
  std::vector<std::string> stale;
  size_t at = 0;
  for (const Block& b : blocks) {
    auto it = wanted.find(b.name);
    if (it == wanted.end()) {
      std::fprintf(stderr, "%s: line %zu: no table is called %s\n", path.c_str(), b.first, b.name.c_str());
      return 1;
    }
    ++seen[b.name];
    out.insert(out.end(), page.begin() + static_cast<long>(at), page.begin() + static_cast<long>(b.first));
    out.insert(out.end(), it->second.begin(), it->second.end());
    if (!std::equal(page.begin() + static_cast<long>(b.first), page.begin() + static_cast<long>(b.end),
                    it->second.begin(), it->second.end()))
      stale.push_back(b.name);
    at = b.end;
  }
  out.insert(out.end(), page.begin() + static_cast<long>(at), page.end());
  for (const auto& [name, lines] : wanted) {
    if (seen[name] != 1) {
      std::fprintf(stderr, "%s: table %s appears %d times; it belongs there once\n", path.c_str(), name.c_str(),
                   seen[name]);
      return 1;
    }
  }

  if (mode == "check") {
    for (const std::string& name : stale)
      std::fprintf(stderr, "%s: table %s is not what vnasim --help shows; run scripts/update-man-tables.sh\n",
                   path.c_str(), name.c_str());
    return stale.empty() ? 0 : 1;
  }
  std::ofstream write(path, std::ios::binary | std::ios::trunc);
  for (const std::string& line : out) write << line << '\n';
  if (!write.flush()) {
    std::fprintf(stderr, "vnasim_man_tables: cannot write %s\n", path.c_str());
    return 2;
  }
  for (const std::string& name : stale) std::printf("%s: table %s updated\n", path.c_str(), name.c_str());
  return 0;
}
