// Windows's side of owned_file.h: LockFileEx on a byte far past the data
// (Windows's locks are mandatory; one over the contents would stop reads).
#include <cerrno>

#include "platform/files.h"
#include "platform/win32_util.h"
#include "wav/owned_file.h"

namespace tarvel {
namespace {

using platform::FileId;
using platform::SystemPath;

constexpr DWORD kLockOffsetHigh = 0x7ffffffe;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool Lock(HANDLE file, bool wait) {
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  return ::LockFileEx(file, flags, 0, 1, 0, &at) != 0;
}

// True when `path` still names the file open as `file` (no link followed).
bool StillNamed(const std::filesystem::path& path, HANDLE file) {
  HANDLE named = ::CreateFileW(SystemPath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  FileId a, b;
  const bool same = platform::IdOf(named, a) && platform::IdOf(file, b) && a == b;
  ::CloseHandle(named);
  return same;
}

}  // namespace

int CreateOwnedFile(const std::filesystem::path& path) {
  // CREATE_NEW never opens what is there, a link included. Shared for
  // deleting and renaming: the part file is renamed into place while its
  // lock is held.
  HANDLE file = ::CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return platform::FailWith(::GetLastError());
  // Until the lock is taken a collector may take the file for a leftover;
  // it only holds the lock while it removes the file, so waiting is short,
  // and a file that lost its name is given up.
  const bool locked = Lock(file, true);
  if (!locked || !StillNamed(path, file)) {
    const int error = locked ? EAGAIN : platform::ErrnoFrom(::GetLastError());
    ::CloseHandle(file);
    if (!locked) ::DeleteFileW(SystemPath(path).c_str());
    errno = error;
    return -1;
  }
  return platform::AdoptHandle(file);
}

bool ProcessExists(long pid) {
  if (pid <= 0) return true;
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return ::GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool running = !::GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
  ::CloseHandle(process);
  return running;
}

int TakeLeftover(const std::filesystem::path& path, long pid) {
  HANDLE file = ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool plain = ::GetFileInformationByHandle(file, &info) &&
                     (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  if (plain) {
    if (Lock(file, false)) return platform::AdoptHandle(file);
    const DWORD error = ::GetLastError();
    const bool noLocks = error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
    if (noLocks && !ProcessExists(pid)) return platform::AdoptHandle(file);
  }
  ::CloseHandle(file);
  return -1;
}

bool RemoveOwnedFile(const std::filesystem::path& path, int fd) {
  const bool removed = StillNamed(path, platform::HandleOf(fd)) && ::DeleteFileW(SystemPath(path).c_str()) != 0;
  platform::CloseFile(fd);
  return removed;
}

}  // namespace tarvel
