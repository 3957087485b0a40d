/*
 * Reads the configured text files into a list of canonical resource names with their aliases, and
 * answers alias look-ups by walking that list. Nothing is kept between calls, so each look-up
 * opens and parses the files again. Files are taken in the order configurationFiles() gives, so an
 * alias listed twice resolves to its earliest line.
 */
#include "known_resources.h"

#include <cstdio>
#include <cstdlib>

#include "ascii.h"
#include "resource_name.h"

namespace visa {
namespace {

// A configuration file is a short list; a longer one is not read past this.
constexpr std::size_t kMaxLines = 4096;

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::string field;
  for (char c : line) {
    if (c == '#') break;
    if (c == ' ' || c == '\t' || c == '\r') {
      if (!field.empty()) out.push_back(std::move(field));
      field.clear();
    } else {
      field += c;
    }
  }
  if (!field.empty()) out.push_back(std::move(field));
  return out;
}

// A file that cannot be opened adds nothing and reports nothing.
void readFile(const std::string& path, std::vector<KnownResource>& out) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return;
  std::string line;
  std::size_t lines = 0;
  for (int c; lines < kMaxLines;) {
    c = std::fgetc(f);
    // End of file also ends a line, so a last line without a newline still counts.
    if (c != '\n' && c != EOF) {
      // Characters past 4096 are dropped but still consumed, so the next line starts in the right
      // place.
      if (line.size() < 4096) line += static_cast<char>(c);
      continue;
    }
    ++lines;
    std::vector<std::string> words = fields(line);
    line.clear();
    Resource r;
    // Only what this library opens is listed: a find list names resources that are present.
    if (!words.empty() && parseResource(words[0], r) &&
        (r.kind == ResourceKind::Socket || r.kind == ResourceKind::Instr)) {
      char name[256];
      canonicalName(r, name);
      out.push_back(KnownResource{name, std::vector<std::string>(words.begin() + 1, words.end())});
    }
    if (c == EOF) break;
  }
  std::fclose(f);
}

}  // namespace

std::vector<KnownResource> knownResources() {
  std::vector<KnownResource> out;
  for (const std::string& path : configurationFiles()) readFile(path, out);
  return out;
}

bool lookUpAlias(const char* alias, std::string& name) {
  for (const KnownResource& r : knownResources())
    for (const std::string& a : r.aliases)
      if (ascii::equalsIgnoringCase(a, alias)) {
        name = r.name;
        return true;
      }
  return false;
}

}  // namespace visa
