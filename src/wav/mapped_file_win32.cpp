// Windows's side of mapped_file.h: one file mapping object per view (a
// mapping fixes its size when made, and the file grows between views).
#include <cerrno>

#include "platform/files.h"
#include "platform/win32_util.h"
#include "wav/mapped_file.h"

namespace tarvel {
namespace {

using platform::FailWith;
using platform::HandleOf;

// The lock lies far past any data: Windows's locks are mandatory, and one
// over the samples would stop this process's own views.
constexpr DWORD kLockOffsetHigh = 0x7fffffff;

bool SetSize(HANDLE file, std::uint64_t size) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(size);
  return ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
}

}  // namespace

MappedFile::~MappedFile() { Close(); }

bool MappedFile::Create(const std::filesystem::path& path, bool guardPages) {
  Close();
  guardPages_ = guardPages;
  HANDLE file = ::CreateFileW(platform::SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    FailWith(::GetLastError());
    return false;
  }
  // Locked before it is truncated: a store of another process using the
  // same folder keeps its samples, and this one fails instead.
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) || !SetSize(file, 0)) {
    FailWith(::GetLastError());
    ::CloseHandle(file);
    return false;
  }
  fd_ = platform::AdoptHandle(file);
  return fd_ >= 0;
}

bool MappedFile::Resize(std::uint64_t size) {
  if (fd_ < 0) return false;
  HANDLE file = HandleOf(fd_);
  // Reserve the blocks now: a full disk then fails here, with its message,
  // rather than as an access violation when a pass first writes a view.
  // Where the file system (or Wine) cannot reserve, the size alone is set.
  FILE_ALLOCATION_INFO allocation{};
  allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
  if (size > 0 && !::SetFileInformationByHandle(file, FileAllocationInfo, &allocation, sizeof allocation)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) {
      FailWith(error);
      return false;
    }
  }
  if (!SetSize(file, size)) {
    FailWith(::GetLastError());
    return false;
  }
  return true;
}

void MappedFile::Close() {
  if (fd_ >= 0) platform::CloseFile(fd_);
  fd_ = -1;
}

std::uint8_t* MappedFile::MapView(std::uint64_t offset, std::uint64_t length, bool populate) const {
  if (fd_ < 0 || length == 0) return nullptr;
  SYSTEM_INFO system{};
  ::GetSystemInfo(&system);
  const std::uint64_t granularity = system.dwAllocationGranularity;
  const std::uint64_t start = offset / granularity * granularity;
  const std::uint64_t end = offset + length;
  HANDLE mapping = ::CreateFileMappingW(HandleOf(fd_), nullptr, PAGE_READWRITE, static_cast<DWORD>(end >> 32),
                                        static_cast<DWORD>(end), nullptr);
  if (mapping == nullptr) {
    FailWith(::GetLastError());
    return nullptr;
  }
  void* view = ::MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, static_cast<DWORD>(start >> 32),
                               static_cast<DWORD>(start), static_cast<SIZE_T>(end - start));
  const DWORD error = ::GetLastError();
  ::CloseHandle(mapping);  // the view keeps the mapping alive
  if (view == nullptr) {
    FailWith(error);
    return nullptr;
  }
  auto* at = static_cast<std::uint8_t*>(view) + (offset - start);
  if (populate) {
    WIN32_MEMORY_RANGE_ENTRY range{at, static_cast<SIZE_T>(length)};
    ::PrefetchVirtualMemory(::GetCurrentProcess(), 1, &range, 0);
  }
  return at;
}

void MappedFile::UnmapView(std::uint8_t* view, std::uint64_t) const {
  if (view == nullptr) return;
  MEMORY_BASIC_INFORMATION region{};
  if (::VirtualQuery(view, &region, sizeof region) != 0) ::UnmapViewOfFile(region.AllocationBase);
}

void MappedFile::FlushView(std::uint8_t* view, std::uint64_t length) {
  // The temporary files need no durability, only that the system starts
  // writing them back instead of holding every dirty page in memory.
  if (view != nullptr) ::FlushViewOfFile(view, static_cast<SIZE_T>(length));
}

}  // namespace tarvel
