/*
 * Keeps a store of plain files in one directory by joining UTF-8 names, converted to UTF-16, to a
 * stored path prefix. open() creates the directory if need be, fixes the prefix and clears
 * temporaries whose writing process is gone. write() fills such a temporary, named after its
 * process id, and moves it over the target, so the final name does not show half-written data.
 * Directories, links and devices are treated as no files of the store.
 */
#include <windows.h>

#include <algorithm>
#include <atomic>

#include "platform/store_directory.h"

namespace sim {

struct StoreDirectory::Impl {
  std::wstring path;  // ends with a backslash
};

namespace {

// Names travel as UTF-8; one that is not valid UTF-8 names no file.
bool toWide(std::string_view s, std::wstring& out) {
  out.clear();
  // MultiByteToWideChar fails on a length of zero, so the empty string is answered here.
  if (s.empty()) return true;
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), nullptr, 0);
  if (n <= 0) return false;
  out.resize(static_cast<size_t>(n));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), out.data(), n);
  return true;
}

std::string toUtf8(const std::wstring& w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// Reparse points include symbolic links and junctions, so neither passes for a file of the store.
constexpr DWORD kNotAPlainFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;

bool isPlainFile(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & kNotAPlainFile) == 0;
}

// How many names the file has (hard links); 1 when that cannot be found.
std::uint64_t linkCount(const std::wstring& path) {
  // Access 0 asks only for metadata, and the sharing flags admit other users of the file, so
  // counting works while it is open elsewhere. A link is opened as itself.
  HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  BY_HANDLE_FILE_INFORMATION info;
  const std::uint64_t links = GetFileInformationByHandle(h, &info) ? info.nNumberOfLinks : 1;
  CloseHandle(h);
  return links;
}

// Must run before another API call changes the thread's last error. System texts end in a line
// break, which is trimmed so that the text fits into a one-line message.
std::string lastError() {
  char text[256] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0, text,
                 sizeof text, nullptr);
  std::string s = text;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// Whether the process of that id is gone: no such process, or one that has exited (its handle
// kept open by someone). A process that may not be queried still runs.
bool processGone(unsigned long pid) {
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  // OpenProcess reports an invalid parameter for an id that no process has. Other errors, such as
  // access denied, count as still running, so the temporary is kept.
  if (!h) return GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool exited = GetExitCodeProcess(h, &code) && code != STILL_ACTIVE;
  CloseHandle(h);
  return exited;
}

}  // namespace

StoreDirectory::StoreDirectory(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
StoreDirectory::~StoreDirectory() = default;

Result<std::unique_ptr<StoreDirectory>> StoreDirectory::open(const std::string& path) {
  auto impl = std::make_unique<Impl>();
  if (!toWide(path, impl->path) || impl->path.empty())
    return Failure{kMassStorageError, path + ": not a directory name"};
  if (!CreateDirectoryW(impl->path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    return Failure{kMassStorageError, path + ": " + lastError()};
  const DWORD a = GetFileAttributesW(impl->path.c_str());
  // ERROR_ALREADY_EXISTS also comes when a plain file has the name, so the attributes decide.
  if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY))
    return Failure{kMassStorageError, path + ": not a directory"};
  // The other methods append a file name straight to path, so it must end in a separator.
  if (impl->path.back() != L'\\' && impl->path.back() != L'/') impl->path += L'\\';
  auto dir = std::unique_ptr<StoreDirectory>(new StoreDirectory(std::move(impl)));
  dir->removeStaleTemporaries();
  return dir;
}

void StoreDirectory::removeStaleTemporaries() {
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(
      (impl_->path + std::wstring(kTemporaryPrefix.begin(), kTemporaryPrefix.end()) + L"*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return;
  // Deletion waits until the search handle is closed, so the directory is not changed by this loop
  // while it is walked.
  std::vector<std::wstring> stale;
  do {
    const unsigned long pid = temporaryWriter(toUtf8(found.cFileName));
    if (pid != 0 && !(found.dwFileAttributes & kNotAPlainFile) && processGone(pid)) stale.push_back(found.cFileName);
  } while (FindNextFileW(h, &found));
  FindClose(h);
  for (const std::wstring& name : stale) DeleteFileW((impl_->path + name).c_str());
}

std::vector<StoreDirectory::Entry> StoreDirectory::list() const {
  std::vector<Entry> entries;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((impl_->path + L"*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return entries;
  do {
    // In a do loop, continue goes on to the FindNextFileW condition, so a skipped entry still
    // advances the search.
    if (found.dwFileAttributes & kNotAPlainFile) continue;
    std::string name = toUtf8(found.cFileName);
    if (name.starts_with(kTemporaryPrefix)) continue;
    // The size comes in two 32-bit halves: high 1 and low 5 give 4294967301.
    entries.push_back({name, (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow,
                       linkCount(impl_->path + found.cFileName)});
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return entries;
}

StoreDirectory::Outcome StoreDirectory::read(const std::string& name, std::size_t maxBytes, std::string& out) const {
  std::wstring w;
  if (!toWide(name, w)) return Outcome::Missing;
  // A directory cannot be opened as a file at all (access denied): not a file of the store.
  const DWORD attributes = GetFileAttributesW((impl_->path + w).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & kNotAPlainFile)) return Outcome::Missing;
  // FILE_FLAG_OPEN_REPARSE_POINT: a link made since is opened as itself, and then refused below.
  HANDLE h = CreateFileW((impl_->path + w).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  // The open shares reading only, so a file that someone holds open for writing gives a sharing
  // violation, which is reported as Failed.
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? Outcome::Missing : Outcome::Failed;
  }
  // Attributes are read again from the handle, because the name may have come to mean another file
  // since the first look.
  BY_HANDLE_FILE_INFORMATION info;
  Outcome r = Outcome::Ok;
  if (!GetFileInformationByHandle(h, &info) || GetFileType(h) != FILE_TYPE_DISK) r = Outcome::Failed;
  else if (info.dwFileAttributes & kNotAPlainFile) r = Outcome::Missing;
  else if (info.nNumberOfLinks > 1) r = Outcome::Linked;
  else if (((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow) > maxBytes)
    r = Outcome::TooLarge;
  // The returns above leave out as it was; from here on it may hold part of the content unless the
  // outcome is Ok.
  out.clear();
  char buffer[65536];
  while (r == Outcome::Ok) {
    DWORD n = 0;
    if (!ReadFile(h, buffer, sizeof buffer, &n, nullptr)) r = Outcome::Failed;
    if (n == 0) break;
    // The sum is tested before appending, so out never grows past maxBytes whatever size was
    // reported above.
    if (out.size() + n > maxBytes) r = Outcome::TooLarge;
    else out.append(buffer, n);
  }
  CloseHandle(h);
  return r;
}

Result<> StoreDirectory::write(const std::string& name, std::string_view bytes) {
  // Counts for the whole process, so writes in several threads get distinct temporaries; the
  // process id keeps processes apart.
  static std::atomic<unsigned> counter{0};
  std::wstring w;
  if (!toWide(name, w)) return Failure{kMassStorageError, ""};
  const std::wstring target = impl_->path + w;
  std::wstring temporary;
  toWide(std::string(kTemporaryPrefix) + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++),
         temporary);
  temporary = impl_->path + temporary;
  // CREATE_NEW fails if the name exists, and share mode 0 keeps others out until the handle is
  // closed.
  HANDLE h = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Failure{kMassStorageError, lastError()};
  std::string detail;
  bool ok = true;
  while (ok && !bytes.empty()) {
    DWORD n = 0;
    // WriteFile takes a 32-bit length, so the data goes in pieces of at most 1 MiB: 2.5 MiB needs
    // three if each is written whole.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1 << 20));
    ok = WriteFile(h, bytes.data(), chunk, &n, nullptr) && n > 0;
    bytes.remove_prefix(n);
  }
  // Flushed before the move, so the final name is not given to data still waiting in the cache.
  ok = ok && FlushFileBuffers(h);
  if (!ok) detail = lastError();
  // Closed before the move: the handle shares nothing, so Windows would refuse to rename the file
  // while it is open.
  CloseHandle(h);
  // A directory or a link of that name is not replaced.
  if (ok && GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES && !isPlainFile(target)) {
    ok = false;
    detail = "a directory or link has that name";
  }
  if (ok && !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    detail = lastError();
  }
  if (ok) return {};
  const DWORD error = GetLastError();
  DeleteFileW(temporary.c_str());
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL)
    return Failure{kDirectoryFull, "store full: " + detail};
  return Failure{kMassStorageError, detail};
}

std::optional<std::uint64_t> StoreDirectory::freeBytes() const {
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExW(impl_->path.c_str(), &available, nullptr, nullptr)) return std::nullopt;
  // This is what the calling user may still take, which a quota can make less than the volume's
  // free space.
  return available.QuadPart;
}

StoreDirectory::Outcome StoreDirectory::remove(const std::string& name) {
  std::wstring w;
  if (!toWide(name, w) || !isPlainFile(impl_->path + w)) return Outcome::Missing;
  // linkCount answers 1 when it cannot tell, so the delete is then tried.
  if (linkCount(impl_->path + w) > 1) return Outcome::Linked;
  return DeleteFileW((impl_->path + w).c_str()) ? Outcome::Ok : Outcome::Failed;
}

}  // namespace sim
