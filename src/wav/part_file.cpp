#include "wav/part_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <random>
#include <string>

#include "wav/owned_file.h"

namespace tarvel {
namespace {

constexpr std::string_view kSuffix = ".tarvel-part";

std::uint64_t RandomTag() {
  std::random_device source;
  return (static_cast<std::uint64_t>(source()) << 32) ^ source();
}

// Opening the target for writing would fail: the rename must not replace it.
bool MayReplace(const std::filesystem::path& target) {
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return false;
  return ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0 || errno == ENOENT;
}

}  // namespace

bool PartFileRegistry::Add(const std::filesystem::path& part) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  parts_.push_back(part);
  return true;
}

void PartFileRegistry::Remove(const std::filesystem::path& part) {
  std::lock_guard lock(mutex_);
  if (const auto it = std::find(parts_.begin(), parts_.end(), part); it != parts_.end()) parts_.erase(it);
}

void PartFileRegistry::RemoveAll() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  for (const auto& part : parts_) ::unlink(part.c_str());
  parts_.clear();
}

PartFile::~PartFile() { Abandon(); }

std::filesystem::path PartFile::PartPathFor(const std::filesystem::path& target, long pid, std::uint64_t tag) {
  std::string name = target.filename().string();
  // Keep the temporary name within the usual 255-byte limit of a file name.
  constexpr std::size_t kMaxKept = 180;
  if (name.size() > kMaxKept) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016zx", std::hash<std::string>{}(name));
    name = name.substr(0, kMaxKept) + "-" + hash;
  }
  char writer[48];
  std::snprintf(writer, sizeof writer, ".%ld-%016llx", pid, static_cast<unsigned long long>(tag));
  return target.parent_path() / ("." + name + writer + std::string(kSuffix));
}

std::optional<long> PartFile::WriterOf(std::string_view fileName) {
  if (fileName.size() <= kSuffix.size() || fileName.front() != '.' || !fileName.ends_with(kSuffix)) {
    return std::nullopt;
  }
  fileName.remove_suffix(kSuffix.size());
  const std::size_t dot = fileName.rfind('.');
  const std::size_t dash = fileName.rfind('-');
  if (dot == 0 || dot == std::string_view::npos || dash == std::string_view::npos || dash < dot) return std::nullopt;
  const std::string_view tag = fileName.substr(dash + 1);
  if (tag.size() != 16 || tag.find_first_not_of("0123456789abcdef") != std::string_view::npos) return std::nullopt;
  return ParsePid(fileName.substr(dot + 1, dash - dot - 1));
}

int PartFile::RemoveLeftovers(const std::filesystem::path& folder) {
  int removed = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const auto pid = WriterOf(it->path().filename().string());
    if (!pid) continue;
    const int fd = TakeLeftover(it->path(), *pid);
    if (fd >= 0 && RemoveOwnedFile(it->path(), fd)) ++removed;
  }
  return removed;
}

bool PartFile::Create(const std::filesystem::path& target) {
  Abandon();
  if (!MayReplace(target)) return false;
  for (int attempt = 0; attempt < 4; ++attempt) {
    const std::filesystem::path part = PartPathFor(target, ::getpid(), RandomTag());
    if (registry_ != nullptr && !registry_->Add(part)) return false;
    const int fd = CreateOwnedFile(part);
    if (fd >= 0) {
      fd_ = fd;
      target_ = target;
      part_ = part;
      return true;
    }
    const int error = errno;
    if (registry_ != nullptr) registry_->Remove(part);
    if (error != EEXIST && error != EAGAIN) return false;
  }
  return false;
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
  // A second descriptor keeps the lock past the close (which may report
  // the last writes' failure only now) until the rename is done.
  const int lock = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  const int closed = ::close(fd_);
  fd_ = -1;
  const bool renamed =
      lock >= 0 && closed == 0 && MayReplace(target_) && ::rename(part_.c_str(), target_.c_str()) == 0;
  if (!renamed) ::unlink(part_.c_str());
  Forget();
  if (lock >= 0) ::close(lock);
  return renamed;
}

void PartFile::Abandon() {
  if (fd_ < 0) return;
  ::unlink(part_.c_str());  // while the lock is held: nobody else removes it meanwhile
  ::close(fd_);
  fd_ = -1;
  Forget();
}

void PartFile::Forget() {
  if (registry_ != nullptr) registry_->Remove(part_);
  part_.clear();
}

}  // namespace tarvel
