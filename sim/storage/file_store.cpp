/*
 * Keeps a bounded set of named files, either in the map memory_ or, when dir_ is set, in a
 * directory. Reads, writes and removals first pass through resolve(), which checks the name and,
 * for a directory, turns it into the spelling found there. Listing, lookup and clash reporting
 * share one grouping of directory names by ASCII upper case, so they agree on which files count.
 * The space figures and the limits applied on writing are built on that listing. Refusals come
 * back as Failure values with a code and a text for the client.
 */
#include "storage/file_store.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/store_directory.h"
#include "scpi/name_text.h"

namespace sim {
namespace {

// Changes a to z alone, whatever the locale. The bytes of multi-byte UTF-8 characters pass through
// untouched, so names that differ in the case of an accented letter stay different.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string asciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper(c);
  return out;
}

// CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM and LPT with a digit 0-9 or a superscript 1-3, with
// any extension (and spaces before it), name a device on Windows, whatever their case.
bool isDeviceName(std::string_view name) {
  // Without a dot, find() gives npos and the whole name is taken. "com1 .txt" becomes "COM1 ",
  // then "COM1", and is a device; "COM10" leaves the number "10", which matches neither test
  // below.
  std::string base = asciiUpper(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  static constexpr std::array<std::string_view, 6> kPlain = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  if (std::find(kPlain.begin(), kPlain.end(), base) != kPlain.end()) return true;
  if (!base.starts_with("COM") && !base.starts_with("LPT")) return false;
  const std::string_view number = std::string_view(base).substr(3);
  // Each superscript takes two bytes in UTF-8, so it is compared as a string and cannot go through
  // the single-character digit test.
  static constexpr std::array<std::string_view, 3> kSuperscripts = {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
  return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') ||
         std::find(kSuperscripts.begin(), kSuperscripts.end(), number) != kSuperscripts.end();
}

Failure noFile(std::string_view name) { return {kFileNameNotFound, "no file " + std::string(name)}; }
Failure full(std::string detail) { return {kDirectoryFull, "store full: " + std::move(detail)}; }

// A read's or a removal's outcome in the directory: a file it does not find, or cannot read, is
// not there to a client; one grown past the bound since it was written (by hand) is refused.
Result<> fromDirectory(StoreDirectory::Outcome r, std::string_view name) {
  switch (r) {
    case StoreDirectory::Outcome::Ok: return {};
    case StoreDirectory::Outcome::Missing: return noFile(name);
    case StoreDirectory::Outcome::TooLarge: return fileTooLarge(name);
    case StoreDirectory::Outcome::Linked:
      return Failure{kFileNameError, std::string(name) + " has more than one link: the store does not serve it"};
    case StoreDirectory::Outcome::Failed: break;
  }
  // The client reads the same text as for a missing file; only the error code tells the two apart.
  return Failure{kMassStorageError, noFile(name).detail};
}

}  // namespace

Result<> checkFileName(std::string_view name) {
  auto bad = [](std::string why) { return Failure{kFileNameError, std::move(why)}; };
  if (name.empty()) return bad("empty file name");
  if (name.size() > kMaxFileNameBytes)
    return bad("file name longer than " + std::to_string(kMaxFileNameBytes) + " bytes");
  // The bytes are taken as unsigned: where char is signed, a UTF-8 byte such as 0xC3 would be
  // negative and be refused here as a control character.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f) return bad("control character in file name");
    if (std::string_view("/\\:<>\"|?*").find(static_cast<char>(c)) != std::string_view::npos)
      return bad(std::string("'") + static_cast<char>(c) + "' in file name: a store file name has no path");
  }
  // A name every platform stores and every client decodes alike (Windows refuses the others).
  if (!isUtf8WithoutControls(name)) return bad("file name is not UTF-8 text, or holds a control character");
  if (name.find("..") != std::string_view::npos) return bad("'..' in file name");
  // front() and back() need at least one character, which the empty check at the top guarantees.
  if (name.front() == '.') return bad("file name starts with '.'");
  if (name.back() == '.' || name.back() == ' ') return bad("file name ends with '.' or ' '");
  if (isDeviceName(name)) return bad("file name is a device name");
  return {};
}

Failure fileTooLarge(std::string_view what) {
  return {kDirectoryFull,
          "file too large: " + std::string(what) + " passes the " + std::to_string(kMaxFileBytes) + " bytes of a file"};
}

FileStore::FileStore() = default;
FileStore::FileStore(std::unique_ptr<StoreDirectory> dir) : dir_(std::move(dir)) {}
FileStore::~FileStore() = default;

Result<std::unique_ptr<FileStore>> FileStore::inDirectory(const std::string& path) {
  Result<std::unique_ptr<StoreDirectory>> dir = StoreDirectory::open(path);
  if (!dir) return dir.failure();
  return std::unique_ptr<FileStore>(new FileStore(std::move(*dir)));
}

// The directory's names grouped by their ASCII upper case: one name a group is a file of the
// store; more are names differing only in case, which no platform can tell apart alike.
std::map<std::string, std::vector<StoreDirectory::Entry>> FileStore::byFoldedName() const {
  // Needs dir_ to be set; callers deal with the memory case first. Names that checkFileName()
  // refuses are left out, so a stray file with such a name is neither listed nor counted.
  std::map<std::string, std::vector<StoreDirectory::Entry>> groups;
  for (StoreDirectory::Entry& e : dir_->list())
    if (checkFileName(e.name)) groups[asciiUpper(e.name)].push_back(std::move(e));
  return groups;
}

std::vector<std::string> FileStore::caseClashes() const {
  std::vector<std::string> clashes;
  if (!dir_) return clashes;
  // Each clash becomes one string: a directory holding "a.txt" and "A.txt" yields a single entry
  // naming both, separated by a comma.
  for (const auto& [folded, entries] : byFoldedName()) {
    if (entries.size() < 2) continue;
    std::string names;
    for (const StoreDirectory::Entry& e : entries) names += (names.empty() ? "" : ", ") + e.name;
    clashes.push_back(names);
  }
  return clashes;
}

// A request for "DATA.csv" gives "data.csv" if that is what the directory holds, so a write
// replaces that file instead of adding a clashing one. A name that is not found is no failure
// here: it comes back as given, which lets write() create it and leaves read() and remove() to
// report it missing.
Result<std::string> FileStore::resolve(std::string_view name) const {
  if (Result<> named = checkFileName(name); !named) return named.failure();
  if (!dir_) return std::string(name);
  const auto groups = byFoldedName();
  const auto it = groups.find(asciiUpper(name));
  if (it == groups.end()) return std::string(name);
  const std::vector<StoreDirectory::Entry>& entries = it->second;
  if (entries.size() > 1)
    return Failure{kFileNameError,
                   entries[0].name + " and " + entries[1].name + " differ only in case: the store serves neither"};
  if (entries[0].links > 1)
    return Failure{kFileNameError,
                   entries[0].name + " has more than one link: the store neither serves nor replaces it"};
  return entries[0].name;
}

std::vector<StoredFile> FileStore::list() const {
  std::vector<StoredFile> files;
  if (dir_) {
    // Files that resolve() would refuse, for a case clash or more than one link, are skipped, and
    // so do not count towards the space used or the number of files.
    for (auto& [folded, entries] : byFoldedName())
      if (entries.size() == 1 && entries[0].links <= 1) files.push_back({std::move(entries[0].name), entries[0].size});
    // The groups come ordered by folded name, which puts "a" before "B"; sorting by the real
    // spelling puts "B" first.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  } else {
    for (const auto& [name, bytes] : memory_) files.push_back({name, bytes.size()});
  }
  return files;
}

std::uint64_t FileStore::usedBytes() const {
  std::uint64_t used = 0;
  for (const StoredFile& f : list()) used += f.size;
  return used;
}

std::uint64_t FileStore::freeBytes() const {
  const std::uint64_t used = usedBytes();
  // The values are unsigned, so a directory already filled past the limit must be caught before
  // subtracting, or the result would wrap to a huge number.
  std::uint64_t left = used < kMaxStoreBytes ? kMaxStoreBytes - used : 0;
  if (dir_)
    if (const std::optional<std::uint64_t> system = dir_->freeBytes()) left = std::min(left, *system);
  return left;
}

Result<std::string> FileStore::read(std::string_view given) const {
  const Result<std::string> resolved = resolve(given);
  if (!resolved) return resolved.failure();
  const std::string& name = *resolved;
  if (!dir_) {
    auto it = memory_.find(name);
    if (it == memory_.end()) return noFile(name);
    return it->second;
  }
  std::string bytes;
  // The size limit is passed down as well, because a file in the directory may have grown without
  // going through write().
  if (Result<> read = fromDirectory(dir_->read(name, kMaxFileBytes, bytes), name); !read) return read.failure();
  return bytes;
}

Result<> FileStore::write(std::string_view given, std::string_view bytes) {
  const Result<std::string> resolved = resolve(given);
  if (!resolved) return resolved.failure();
  const std::string& name = *resolved;
  if (bytes.size() > kMaxFileBytes) return fileTooLarge(name);
  // The bounds hold after the write: the file's old bytes make room for its new ones.
  const std::vector<StoredFile> files = list();
  std::uint64_t used = 0;
  bool exists = false;
  for (const StoredFile& f : files) {
    // Folded on both sides because the memory store's resolve() returns the name as given, which
    // may differ in case from the listed one. With "a" of 10 bytes and "b" of 20, writing 15 bytes
    // to "A" leaves used at 20 and checks a total of 35.
    if (asciiUpper(f.name) == asciiUpper(name)) exists = true;
    else used += f.size;
  }
  // Replacing a file stays possible when the store is at its file count; only a new name is
  // refused.
  if (!exists && files.size() >= kMaxStoreFiles)
    return full("the store holds " + std::to_string(kMaxStoreFiles) + " files");
  if (used + bytes.size() > kMaxStoreBytes)
    return full("the store would pass " + std::to_string(kMaxStoreBytes) + " bytes");
  if (!dir_) {
    memory_[name] = std::string(bytes);
    return {};
  }
  // The new bytes are written beside the old ones, then put in their place: all of them must fit.
  if (const std::optional<std::uint64_t> system = dir_->freeBytes(); system && *system < bytes.size())
    return full("the file system holding the store has " + std::to_string(*system) + " bytes free");
  Result<> written = dir_->write(name, bytes);
  // The directory's error code is kept and the file name is put in front of its text.
  if (!written) return Failure{written.failure().code, name + ": " + written.failure().detail};
  return {};
}

Result<> FileStore::remove(std::string_view given) {
  const Result<std::string> resolved = resolve(given);
  if (!resolved) return resolved.failure();
  const std::string& name = *resolved;
  // erase() returns how many entries went, so zero means that there was no such file.
  if (!dir_) return memory_.erase(name) ? Result<>{} : noFile(name);
  return fromDirectory(dir_->remove(name), name);
}

// Two names are equal when neither sorts before the other, so "a.TXT" and "A.txt" are one key. It
// folds with the same upper() as asciiUpper(), which keeps this order in step with the directory
// grouping.
bool FileStore::AsciiCaseLess::operator()(std::string_view a, std::string_view b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return upper(x) < upper(y); });
}

}  // namespace sim
