#pragma once
// The analyser's file store (MMEMory): plain files under plain names, in a directory or, by
// default, in memory for as long as the process lives. Names are checked before anything is
// touched, and the store is bounded: a write that would pass a bound is refused whole.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scpi/result.h"

namespace sim {

class StoreDirectory;
struct StoreDirectoryEntry;

constexpr std::size_t kMaxStoreBytes = 64 * 1024 * 1024;
// One file: room for a two-port calibration of 100,001 points (19,200,232 bytes). One reply
// carries 16 MiB at most: MMEMory:DATA? fetches a larger file in parts.
constexpr std::size_t kMaxFileBytes = 20'000'000;
constexpr std::size_t kMaxStoreFiles = 1000;
constexpr std::size_t kMaxFileNameBytes = 255;

// Whether a name is a plain file name, -257 saying why when it is not: 1 to 255 bytes, no '/' or
// '\', no "..", no ':' (a drive or a Windows stream), no control character, none of < > " | ? *,
// not starting with '.' (the store's own temporary files do) and not a Windows device name (CON,
// NUL, COM1, ...) or ending in '.' or ' ': a name means the same file on every platform.
Result<> checkFileName(std::string_view name);

// -255 "file too large", saying what and the bound a file has.
Failure fileTooLarge(std::string_view what);

struct StoredFile {
  std::string name;
  std::uint64_t size = 0;
};

// Names are compared without regard to the case of ASCII letters: a second name differing from
// a file's only in that case is that file, on every platform (the file keeps the spelling it
// was made with). Other letters are the file system's business: Linux tells "ä" from "Ä", and
// Windows does not. A directory that already holds names differing only in ASCII case (made by
// hand on Linux) serves none of them; nor does it serve or replace a file with more than one
// link, whose bytes are also elsewhere.
// What the store refuses fails as a client sees it: -257 a name that is no plain file name, -256
// no such file, -255 a file too large or a full store (its bounds, or its file system), -250
// what the system refuses.
class FileStore {
 public:
  // A store in memory, gone when the process ends.
  FileStore();
  // A store in a directory; -250 with the reason when it cannot be opened.
  static Result<std::unique_ptr<FileStore>> inDirectory(const std::string& path);
  ~FileStore();

  Result<std::string> read(std::string_view given) const;
  Result<> write(std::string_view given, std::string_view bytes);
  Result<> remove(std::string_view given);
  // The files by name, and the bytes they hold together.
  std::vector<StoredFile> list() const;
  std::uint64_t usedBytes() const;
  // What a new file may still take: the store's bound less what it holds, and for a store in a
  // directory no more than its file system has free.
  std::uint64_t freeBytes() const;
  // Each group of names in the directory that differ only in ASCII case, as "a, A": files the
  // store does not serve.
  std::vector<std::string> caseClashes() const;

 private:
  explicit FileStore(std::unique_ptr<StoreDirectory> dir);
  struct AsciiCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  // The name a client's name refers to: the file's own spelling when one differs only in case;
  // -257 for a name that is no plain file name, or a file the store does not serve.
  Result<std::string> resolve(std::string_view name) const;
  std::map<std::string, std::vector<StoreDirectoryEntry>> byFoldedName() const;
  std::map<std::string, std::string, AsciiCaseLess> memory_;
  std::unique_ptr<StoreDirectory> dir_;  // null: in memory
};

}  // namespace sim
