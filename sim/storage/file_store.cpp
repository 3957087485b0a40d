#include "storage/file_store.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/store_directory.h"

namespace sim {
namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension, name a device on Windows.
bool isDeviceName(std::string_view name) {
  std::string base;
  for (char c : name.substr(0, name.find('.'))) base += upper(c);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  static constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
  if (std::find(kPlain.begin(), kPlain.end(), base) != kPlain.end()) return true;
  return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '1' && base[3] <= '9';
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
    case StoreDirectory::Outcome::Failed: break;
  }
  return Failure{kMassStorageError, noFile(name).detail};
}

}  // namespace

Result<> checkFileName(std::string_view name) {
  auto bad = [](std::string why) { return Failure{kFileNameError, std::move(why)}; };
  if (name.empty()) return bad("empty file name");
  if (name.size() > kMaxFileNameBytes)
    return bad("file name longer than " + std::to_string(kMaxFileNameBytes) + " bytes");
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f) return bad("control character in file name");
    if (std::string_view("/\\:<>\"|?*").find(static_cast<char>(c)) != std::string_view::npos)
      return bad(std::string("'") + static_cast<char>(c) + "' in file name: a store file name has no path");
  }
  if (name.find("..") != std::string_view::npos) return bad("'..' in file name");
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

std::vector<StoredFile> FileStore::list() const {
  std::vector<StoredFile> files;
  if (dir_) {
    for (StoreDirectory::Entry& e : dir_->list())
      if (checkFileName(e.name)) files.push_back({std::move(e.name), e.size});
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
  std::uint64_t left = used < kMaxStoreBytes ? kMaxStoreBytes - used : 0;
  if (dir_)
    if (const std::optional<std::uint64_t> system = dir_->freeBytes()) left = std::min(left, *system);
  return left;
}

Result<std::string> FileStore::read(std::string_view name) const {
  if (Result<> named = checkFileName(name); !named) return named.failure();
  if (!dir_) {
    auto it = memory_.find(name);
    if (it == memory_.end()) return noFile(name);
    return it->second;
  }
  std::string bytes;
  if (Result<> read = fromDirectory(dir_->read(std::string(name), kMaxFileBytes, bytes), name); !read)
    return read.failure();
  return bytes;
}

Result<> FileStore::write(std::string_view name, std::string_view bytes) {
  if (Result<> named = checkFileName(name); !named) return named;
  if (bytes.size() > kMaxFileBytes) return fileTooLarge(name);
  // The bounds hold after the write: the file's old bytes make room for its new ones.
  const std::vector<StoredFile> files = list();
  std::uint64_t used = 0;
  bool exists = false;
  for (const StoredFile& f : files) {
    if (f.name == name) exists = true;
    else used += f.size;
  }
  if (!exists && files.size() >= kMaxStoreFiles)
    return full("the store holds " + std::to_string(kMaxStoreFiles) + " files");
  if (used + bytes.size() > kMaxStoreBytes)
    return full("the store would pass " + std::to_string(kMaxStoreBytes) + " bytes");
  if (!dir_) {
    memory_[std::string(name)] = std::string(bytes);
    return {};
  }
  // The new bytes are written beside the old ones, then put in their place: all of them must fit.
  if (const std::optional<std::uint64_t> system = dir_->freeBytes(); system && *system < bytes.size())
    return full("the file system holding the store has " + std::to_string(*system) + " bytes free");
  Result<> written = dir_->write(std::string(name), bytes);
  if (!written) return Failure{written.failure().code, std::string(name) + ": " + written.failure().detail};
  return {};
}

Result<> FileStore::remove(std::string_view name) {
  if (Result<> named = checkFileName(name); !named) return named;
  if (!dir_) return memory_.erase(std::string(name)) ? Result<>{} : noFile(name);
  return fromDirectory(dir_->remove(std::string(name)), name);
}

}  // namespace sim
