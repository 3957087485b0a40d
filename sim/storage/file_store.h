#pragma once
// The analyser's file store (MMEMory): plain files under plain names, in a directory or, by
// default, in memory for as long as the process lives. Names are checked before anything is
// touched, and the store is bounded: a write that would pass a bound is refused whole.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class StoreDirectory;

constexpr std::size_t kMaxStoreBytes = 64 * 1024 * 1024;
// One file: what one reply can carry whole, below the 16 MiB that all replies together may hold.
constexpr std::size_t kMaxFileBytes = 16'000'000;
constexpr std::size_t kMaxStoreFiles = 1000;
constexpr std::size_t kMaxFileNameBytes = 255;

// Why a name is refused, or nothing when it is a plain file name: 1 to 255 bytes, no '/' or '\',
// no "..", no ':' (a drive or a Windows stream), no control character, none of < > " | ? *, not
// starting with '.' (the store's own temporary files do) and not a Windows device name (CON,
// NUL, COM1, ...) or ending in '.' or ' ': a name means the same file on every platform.
std::optional<std::string> fileNameProblem(std::string_view name);

struct StoredFile {
  std::string name;
  std::uint64_t size = 0;
};

class FileStore {
 public:
  enum class Status { Ok, BadName, NotFound, Full, Failed };
  struct Result {
    Status status = Status::Ok;
    std::string detail;
    bool ok() const { return status == Status::Ok; }
  };

  // A store in memory, gone when the process ends.
  FileStore();
  // A store in a directory; null with the reason when it cannot be opened.
  static std::unique_ptr<FileStore> inDirectory(const std::string& path, std::string& error);
  ~FileStore();

  Result read(std::string_view name, std::string& out) const;
  Result write(std::string_view name, std::string_view bytes);
  Result remove(std::string_view name);
  // The files by name, and the bytes they hold together.
  std::vector<StoredFile> list() const;
  std::uint64_t usedBytes() const;

 private:
  explicit FileStore(std::unique_ptr<StoreDirectory> dir);
  std::map<std::string, std::string, std::less<>> memory_;
  std::unique_ptr<StoreDirectory> dir_;  // null: in memory
};

}  // namespace sim
