// POSIX's side of files.h.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/files.h"

namespace tarvel::platform {

int OpenForReading(const std::filesystem::path& path, std::uint64_t& size) {
  // Non-blocking so that opening a FIFO cannot wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  size = static_cast<std::uint64_t>(info.st_size);
  return fd;
}

std::uint64_t ReadAt(int fd, std::uint64_t offset, void* into, std::uint64_t n) {
  auto* out = static_cast<std::uint8_t*>(into);
  std::uint64_t done = 0;
  while (done < n) {
    // One call moves at most about 2 GiB on Linux; ask for 1 GiB at a time.
    const std::size_t ask = static_cast<std::size_t>(std::min<std::uint64_t>(n - done, 1u << 30));
    const ssize_t got = ::pread(fd, out + done, ask, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::uint64_t>(got);
  }
  return done;
}

std::uint64_t WriteAll(int fd, const void* from, std::uint64_t n) {
  const auto* in = static_cast<const std::uint8_t*>(from);
  std::uint64_t done = 0;
  while (done < n) {
    const std::size_t ask = static_cast<std::size_t>(std::min<std::uint64_t>(n - done, 1u << 30));
    const ssize_t wrote = ::write(fd, in + done, ask);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;
    done += static_cast<std::uint64_t>(wrote);
  }
  return done;
}

bool CloseFile(int fd) { return ::close(fd) == 0; }

int DuplicateFile(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

bool FlushFile(int fd) {
  int flushed;
  do {
    flushed = ::fsync(fd);
  } while (flushed != 0 && errno == EINTR);
  return flushed == 0;
}

bool IsOutOfSpace(int error) { return error == ENOSPC || error == EDQUOT; }

long ProcessId() { return static_cast<long>(::getpid()); }

bool MakePrivateFolder(const std::filesystem::path& folder) { return ::mkdir(folder.c_str(), 0700) == 0; }

bool IsOwnRealFolder(const std::filesystem::path& folder) {
  struct stat info {};
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

bool RemoveEmptyFolder(const std::filesystem::path& folder) { return ::rmdir(folder.c_str()) == 0; }

bool RemoveFile(const std::filesystem::path& path) { return ::unlink(path.c_str()) == 0; }

bool MayWriteFile(const std::filesystem::path& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool MayWriteFolder(const std::filesystem::path& folder) {
  return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool FolderTakesNewFiles(const std::filesystem::path& folder) {
  // The access bits do not say so for every file system (/proc, a
  // read-only mount), and root passes them: only a try tells.
  std::string probe = (folder / ".tarvel-probe-XXXXXX").string();
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

const char* TempFolderVariable() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? "TMPDIR" : nullptr;
}

std::filesystem::path SystemTempFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? std::filesystem::path(folder) : std::filesystem::path("/tmp");
}

NameTrouble TroubleWithName(const std::filesystem::path&) { return NameTrouble::None; }

void AdviseHugePages(void* block, std::uint64_t bytes) {
#ifdef MADV_HUGEPAGE
  // Large blocks are touched page by page by the reader and every pass;
  // huge pages cut the number of page faults by a factor of 512.
  constexpr std::uint64_t kHuge = 2u << 20;
  if (bytes < 2 * kHuge) return;
  const auto start = (reinterpret_cast<std::uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kHuge - 1);
  if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

}  // namespace tarvel::platform
