#include "storage/file_store.h"

#include <algorithm>
#include <array>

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

const std::string kFileTooLarge = "a file is at most " + std::to_string(kMaxFileBytes) + " bytes";

FileStore::Result fromDirectory(StoreDirectory::Result r, std::string detail) {
  switch (r) {
    case StoreDirectory::Result::Ok: return {};
    case StoreDirectory::Result::Missing: return {FileStore::Status::NotFound, std::move(detail)};
    case StoreDirectory::Result::TooLarge: return {FileStore::Status::Failed, kFileTooLarge};  // put there by hand
    case StoreDirectory::Result::Failed: break;
  }
  return {FileStore::Status::Failed, std::move(detail)};
}

}  // namespace

std::optional<std::string> fileNameProblem(std::string_view name) {
  if (name.empty()) return "empty file name";
  if (name.size() > kMaxFileNameBytes) return "file name longer than " + std::to_string(kMaxFileNameBytes) + " bytes";
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f) return "control character in file name";
    if (std::string_view("/\\:<>\"|?*").find(static_cast<char>(c)) != std::string_view::npos)
      return std::string("'") + static_cast<char>(c) + "' in file name: a store file name has no path";
  }
  if (name.find("..") != std::string_view::npos) return "'..' in file name";
  if (name.front() == '.') return "file name starts with '.'";
  if (name.back() == '.' || name.back() == ' ') return "file name ends with '.' or ' '";
  if (isDeviceName(name)) return "file name is a device name";
  return std::nullopt;
}

FileStore::FileStore() = default;
FileStore::FileStore(std::unique_ptr<StoreDirectory> dir) : dir_(std::move(dir)) {}
FileStore::~FileStore() = default;

std::unique_ptr<FileStore> FileStore::inDirectory(const std::string& path, std::string& error) {
  std::unique_ptr<StoreDirectory> dir = StoreDirectory::open(path, error);
  if (!dir) return nullptr;
  return std::unique_ptr<FileStore>(new FileStore(std::move(dir)));
}

std::vector<StoredFile> FileStore::list() const {
  std::vector<StoredFile> files;
  if (dir_) {
    for (StoreDirectory::Entry& e : dir_->list())
      if (!fileNameProblem(e.name)) files.push_back({std::move(e.name), e.size});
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

FileStore::Result FileStore::read(std::string_view name, std::string& out) const {
  if (auto problem = fileNameProblem(name)) return {Status::BadName, *problem};
  const std::string missing = "no file " + std::string(name);
  if (!dir_) {
    auto it = memory_.find(name);
    if (it == memory_.end()) return {Status::NotFound, missing};
    out = it->second;
    return {};
  }
  return fromDirectory(dir_->read(std::string(name), kMaxFileBytes, out), missing);
}

FileStore::Result FileStore::write(std::string_view name, std::string_view bytes) {
  if (auto problem = fileNameProblem(name)) return {Status::BadName, *problem};
  if (bytes.size() > kMaxFileBytes) return {Status::Full, kFileTooLarge};
  // The bounds hold after the write: the file's old bytes make room for its new ones.
  const std::vector<StoredFile> files = list();
  std::uint64_t used = 0;
  bool exists = false;
  for (const StoredFile& f : files) {
    if (f.name == name) exists = true;
    else used += f.size;
  }
  if (!exists && files.size() >= kMaxStoreFiles)
    return {Status::Full, "the store holds " + std::to_string(kMaxStoreFiles) + " files"};
  if (used + bytes.size() > kMaxStoreBytes)
    return {Status::Full, "the store would pass " + std::to_string(kMaxStoreBytes) + " bytes"};
  if (!dir_) {
    memory_[std::string(name)] = std::string(bytes);
    return {};
  }
  std::string detail;
  const StoreDirectory::Result r = dir_->write(std::string(name), bytes, detail);
  return fromDirectory(r, std::string(name) + ": " + detail);
}

FileStore::Result FileStore::remove(std::string_view name) {
  if (auto problem = fileNameProblem(name)) return {Status::BadName, *problem};
  const std::string missing = "no file " + std::string(name);
  if (!dir_) return memory_.erase(std::string(name)) ? Result{} : Result{Status::NotFound, missing};
  return fromDirectory(dir_->remove(std::string(name)), missing);
}

}  // namespace sim
