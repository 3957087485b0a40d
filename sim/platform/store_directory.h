#pragma once
// A directory that holds plain files, reached only by names within it: nothing it does follows a
// symbolic link or a reparse point, opens anything but a regular file, or names a path outside
// it. Writes are whole or not at all (a temporary file, renamed over the old one). One
// implementation file per platform. Names are checked by the caller (no separators, no "..").
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scpi/result.h"

namespace sim {

// A regular file in the directory; links counts its names (hard links), here or elsewhere.
struct StoreDirectoryEntry {
  std::string name;
  std::uint64_t size = 0;
  std::uint64_t links = 1;
};

class StoreDirectory {
 public:
  using Entry = StoreDirectoryEntry;
  // What a read or a removal found; the store above says what that means to a client.
  enum class Outcome { Ok, Missing, TooLarge, Linked, Failed };

  // Opens the directory, creating it (one level) when it does not exist; -250 with the system's
  // reason when that fails. Temporary files that a vnasim no longer running left there (a run
  // that was killed while writing) are removed; another running vnasim's are left alone.
  static Result<std::unique_ptr<StoreDirectory>> open(const std::string& path);
  ~StoreDirectory();
  StoreDirectory(const StoreDirectory&) = delete;
  StoreDirectory& operator=(const StoreDirectory&) = delete;

  // The regular files in it (not directories, links or devices).
  std::vector<Entry> list() const;
  // A regular file's bytes, up to maxBytes (TooLarge beyond; Linked for a file with more than
  // one link); Missing for anything else.
  Outcome read(const std::string& name, std::size_t maxBytes, std::string& out) const;
  // Replaces the file (or makes it) with these bytes; on failure (-250 with the system's reason,
  // -255 when the file system is full) the old file stays.
  Result<> write(const std::string& name, std::string_view bytes);
  // The bytes the file system holding the directory has free for this process; nothing when
  // the system does not say.
  std::optional<std::uint64_t> freeBytes() const;
  // Deletes a regular file; Missing for anything else.
  Outcome remove(const std::string& name);
  // The prefix of the temporary files that writes make, which list() leaves out. A temporary is
  // named kTemporaryPrefix, the writing process's id, '-', a number.
  static constexpr std::string_view kTemporaryPrefix = ".vnasim-";
  // The process id in a temporary's name; 0 for any other name.
  static unsigned long temporaryWriter(std::string_view name);

 private:
  struct Impl;
  explicit StoreDirectory(std::unique_ptr<Impl> impl);
  void removeStaleTemporaries();
  std::unique_ptr<Impl> impl_;
};

}  // namespace sim
