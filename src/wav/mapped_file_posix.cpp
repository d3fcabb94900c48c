#include "wav/mapped_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tarvel {

MappedFile::~MappedFile() { Close(); }

bool MappedFile::Create(const std::filesystem::path& path, bool guardPages) {
  Close();
  guardPages_ = guardPages;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // Locked before it is truncated: a store of another process using the
  // same folder keeps its samples, and this one fails instead.
  struct stat info {};
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &info) != 0 ||
      (info.st_size != 0 && ::ftruncate(fd, 0) != 0)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool MappedFile::Resize(std::uint64_t size) {
  if (fd_ < 0) return false;
  int rc;
#ifdef __linux__
  // Reserve the blocks now: a full disk then fails here, with its message,
  // rather than as a bus error when a pass first writes a page of a view.
  // Only file systems without fallocate get a sparse file.
  if (size > 0) {
    do {
      rc = ::fallocate(fd_, 0, 0, static_cast<off_t>(size));
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS) return false;
  }
#endif
  do {
    rc = ::ftruncate(fd_, static_cast<off_t>(size));
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

void MappedFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::uint64_t MappedFile::GuardPageBytes() const {
  return guardPages_ ? static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

std::uint64_t MappedFile::ReservedBytes(std::uint64_t length) const {
  const std::uint64_t page = GuardPageBytes();
  if (page == 0) return length;
  return page + (length + page - 1) / page * page + page;
}

std::uint8_t* MappedFile::MapView(std::uint64_t offset, std::uint64_t length, bool populate) const {
  if (fd_ < 0 || length == 0) return nullptr;
  int flags = MAP_SHARED;
#ifdef MAP_POPULATE
  if (populate) flags |= MAP_POPULATE;
#else
  (void)populate;
#endif
  std::uint8_t* at = nullptr;
  if (guardPages_) {
    // Inaccessible room for the guards and the view; the view goes over
    // its middle.
    void* room = ::mmap(nullptr, ReservedBytes(length), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) return nullptr;
    at = static_cast<std::uint8_t*>(room) + GuardPageBytes();
    flags |= MAP_FIXED;
  }
  void* view = ::mmap(at, length, PROT_READ | PROT_WRITE, flags, fd_, static_cast<off_t>(offset));
  if (view == MAP_FAILED) {
    if (at != nullptr) ::munmap(at - GuardPageBytes(), ReservedBytes(length));
    return nullptr;
  }
  return static_cast<std::uint8_t*>(view);
}

void MappedFile::UnmapView(std::uint8_t* view, std::uint64_t length) const {
  if (view != nullptr) ::munmap(view - GuardPageBytes(), ReservedBytes(length));
}

void MappedFile::FlushView(std::uint8_t* view, std::uint64_t length) {
  // The temporary files need no durability, only that the kernel starts
  // writing them back instead of holding every dirty page in memory.
  if (view != nullptr) ::msync(view, length, MS_ASYNC);
}

}  // namespace tarvel
