// POSIX's side of output_folder.h: the *at calls on the folder's descriptor.
#include "wav/output_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>  // RENAME_NOREPLACE
#include <utility>

#include "wav/owned_file.h"

namespace tarvel {
namespace {

FolderIdentity IdentityFrom(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// A folder we may enter but not list opens as a path handle only: enough to
// create, rename and remove files in it.
int OpenFolderAt(int at, const char* name, int extraFlags, bool& searchOnly) {
  searchOnly = false;
  const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | extraFlags);
  if (fd >= 0 || errno != EACCES) return fd;
  searchOnly = true;
  return ::openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC | extraFlags);
}

// The name a no-replace move found taken. A folder there is no output to
// keep: the move fails, as a rename onto a folder would.
Placed Taken(int folder, const std::filesystem::path& name) {
  struct stat info {};
  const bool isFolder = ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
  return isFolder ? Placed::Failed : Placed::TargetExists;
}

}  // namespace

std::optional<FolderIdentity> IdentityOf(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return IdentityFrom(info);
}

OutputFolder OutputFolder::Open(const std::filesystem::path& path, std::error_code& ec) {
  bool searchOnly = false;
  const int fd = OpenFolderAt(AT_FDCWD, path.c_str(), 0, searchOnly);
  if (fd < 0) {
    ec.assign(errno, std::generic_category());
    return {};
  }
  ec.clear();
  return OutputFolder(fd, path, searchOnly);
}

OutputFolder::Child OutputFolder::OpenChild(const std::filesystem::path& name, bool create,
                                            std::error_code& ec) const {
  Child child;
  const std::filesystem::path path = path_ / name;
  bool searchOnly = false;
  int fd = OpenFolderAt(fd_, name.c_str(), O_NOFOLLOW, searchOnly);
  if (fd < 0 && errno == ENOENT && create) {
    // Another run may make it at the same moment: then it is there too.
    if (::mkdirat(fd_, name.c_str(), 0777) == 0 || errno == EEXIST) {
      fd = OpenFolderAt(fd_, name.c_str(), O_NOFOLLOW, searchOnly);
    }
  }
  if (fd < 0 && (errno == ELOOP || errno == ENOTDIR)) {
    // A link, not followed above (ENOTDIR when asked for a folder): follow it now.
    const int error = errno;
    struct stat entry {};
    if (::fstatat(fd_, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode)) {
      fd = OpenFolderAt(fd_, name.c_str(), 0, searchOnly);
      child.throughLink = fd >= 0;
    } else {
      errno = error;
    }
  }
  if (fd < 0) {
    ec.assign(errno, std::generic_category());
    return child;
  }
  ec.clear();
  child.folder = OutputFolder(fd, path, searchOnly);
  return child;
}

FolderIdentity OutputFolder::Identity() const {
  struct stat info {};
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) return {};
  return IdentityFrom(info);
}

std::vector<FolderIdentity> OutputFolder::Lineage() const {
  std::vector<FolderIdentity> lineage;
  if (fd_ < 0) return lineage;
  int at = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  // The root is its own parent; the bound only guards against a loop.
  for (int depth = 0; at >= 0 && depth < 4096; ++depth) {
    struct stat info {};
    if (::fstat(at, &info) != 0) break;
    const FolderIdentity identity = IdentityFrom(info);
    if (!lineage.empty() && lineage.back() == identity) break;
    lineage.push_back(identity);
    const int parent = ::openat(at, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    ::close(at);
    at = parent;
  }
  if (at >= 0) ::close(at);
  return lineage;
}

int OutputFolder::CreateOwnedFile(const std::filesystem::path& name) const {
  if (fd_ < 0) {
    errno = EBADF;
    return -1;
  }
  return CreateOwnedFileAt(fd_, name.c_str());
}

bool OutputFolder::MayReplace(const std::filesystem::path& name) const {
  if (::faccessat(fd_, ".", W_OK | X_OK, AT_EACCESS) != 0) return false;
  return ::faccessat(fd_, name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0 || errno == ENOENT;
}

Placed OutputFolder::Place(const std::filesystem::path& from, const std::filesystem::path& to, bool replace) const {
  if (replace) return ::renameat(fd_, from.c_str(), fd_, to.c_str()) == 0 ? Placed::Done : Placed::Failed;
  if (::renameat2(fd_, from.c_str(), fd_, to.c_str(), RENAME_NOREPLACE) == 0) return Placed::Done;
  if (errno == EEXIST) return Taken(fd_, to);
  // Old kernels and some file systems (network shares, FUSE) lack it; a
  // hard link cannot replace either.
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return Placed::Failed;
  if (::linkat(fd_, from.c_str(), fd_, to.c_str(), 0) == 0) {
    ::unlinkat(fd_, from.c_str(), 0);
    return Placed::Done;
  }
  if (errno == EEXIST) return Taken(fd_, to);
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return Placed::Failed;
  // Neither: the look and the move are two steps here, the best such a
  // file system allows.
  struct stat existing {};
  if (::fstatat(fd_, to.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) return Taken(fd_, to);
  return ::renameat(fd_, from.c_str(), fd_, to.c_str()) == 0 ? Placed::Done : Placed::Failed;
}

bool OutputFolder::Remove(const std::filesystem::path& name) const { return ::unlinkat(fd_, name.c_str(), 0) == 0; }

bool OutputFolder::Flush() const { return fd_ >= 0 && !searchOnly_ && ::fsync(fd_) == 0; }

}  // namespace tarvel
