// POSIX's side of owned_file.h: flock.
#include "wav/owned_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <limits>

namespace tarvel {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when `name` in `folder` still names the file open as `fd`.
bool StillNamed(int folder, const char* name, int fd) {
  struct stat named {}, open {};
  return ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open) == 0 &&
         SameFile(named, open);
}

}  // namespace

int CreateOwnedFile(const std::filesystem::path& path) { return CreateOwnedFileAt(AT_FDCWD, path.c_str()); }

int CreateOwnedFileAt(int folder, const char* name) {
  const int fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  // Until the lock is taken a collector may take the file for a leftover;
  // it only holds the lock while it removes the file, so waiting is short,
  // and a file that lost its name is given up.
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0 || !StillNamed(folder, name, fd)) {
    const int error = locked != 0 ? errno : EAGAIN;
    if (locked != 0) ::unlinkat(folder, name, 0);
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

bool ProcessExists(long pid) {
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return true;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

int TakeLeftover(const std::filesystem::path& path, long pid) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    const bool noLocks = errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP;
    if (noLocks && !ProcessExists(pid)) return fd;
  }
  ::close(fd);
  return -1;
}

bool RemoveOwnedFile(const std::filesystem::path& path, int fd) {
  const bool removed = StillNamed(AT_FDCWD, path.c_str(), fd) && ::unlink(path.c_str()) == 0;
  ::close(fd);
  return removed;
}

}  // namespace tarvel
