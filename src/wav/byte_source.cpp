#include "wav/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tarvel {

FileSource::~FileSource() { Close(); }

bool FileSource::Open(const std::filesystem::path& path) {
  Close();
  // Non-blocking so that opening a FIFO cannot wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  position_ = 0;
  size_ = static_cast<std::uint64_t>(info.st_size);
  return true;
}

bool FileSource::Close() {
  if (fd_ < 0) return true;
  const int rc = ::close(fd_);
  fd_ = -1;
  return rc == 0;
}

std::uint64_t FileSource::Read(void* into, std::uint64_t n) {
  const std::uint64_t done = ReadAt(position_, into, n);
  position_ += done;
  return done;
}

std::uint64_t FileSource::ReadAt(std::uint64_t offset, void* into, std::uint64_t n) const {
  if (fd_ < 0) return 0;
  auto* out = static_cast<std::uint8_t*>(into);
  std::uint64_t done = 0;
  while (done < n) {
    // One call moves at most about 2 GiB on Linux; ask for 1 GiB at a time.
    const std::size_t ask = static_cast<std::size_t>(std::min<std::uint64_t>(n - done, 1u << 30));
    const ssize_t got = ::pread(fd_, out + done, ask, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::uint64_t>(got);
  }
  return done;
}

}  // namespace tarvel
