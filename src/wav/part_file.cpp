#include "wav/part_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

namespace tarvel {

PartFile::~PartFile() { Abandon(); }

std::filesystem::path PartFile::PartPathFor(const std::filesystem::path& target) {
  std::string name = target.filename().string();
  // Keep the temporary name within the usual 255-byte limit of a file name.
  constexpr std::size_t kMaxKept = 200;
  if (name.size() > kMaxKept) {
    char tag[17];
    std::snprintf(tag, sizeof tag, "%016zx", std::hash<std::string>{}(name));
    name = name.substr(0, kMaxKept) + "-" + tag;
  }
  return target.parent_path() / ("." + name + ".tarvel-part");
}

bool PartFile::Create(const std::filesystem::path& target) {
  Abandon();
  target_ = target;
  part_ = PartPathFor(target);
  // No O_TRUNC before the lock: another writer's file is left alone.
  const int fd = ::open(part_.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct stat info {};
  // Truncating only a leftover: on ext4 a truncated file is flushed on close.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
      (info.st_size != 0 && ::ftruncate(fd, 0) != 0)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

std::uint64_t PartFile::Write(const void* from, std::uint64_t n) {
  if (fd_ < 0) return 0;
  const auto* in = static_cast<const std::uint8_t*>(from);
  std::uint64_t done = 0;
  while (done < n) {
    const std::size_t ask = static_cast<std::size_t>(std::min<std::uint64_t>(n - done, 1u << 30));
    const ssize_t wrote = ::write(fd_, in + done, ask);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;
    done += static_cast<std::uint64_t>(wrote);
  }
  return done;
}

bool PartFile::Commit() {
  if (fd_ < 0) return false;
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0 || ::rename(part_.c_str(), target_.c_str()) != 0) {
    ::unlink(part_.c_str());
    part_.clear();
    return false;
  }
  part_.clear();
  return true;
}

void PartFile::Abandon() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(part_.c_str());
  part_.clear();
}

}  // namespace tarvel
