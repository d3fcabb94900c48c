#include "wav/temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "wav/owned_file.h"
#include "wav/sample_store.h"

namespace tarvel {
namespace fs = std::filesystem;
namespace {

bool IsTag(std::string_view tag) {
  if (tag.empty() || tag.size() > 16) return false;
  for (char c : tag) {
    if ((c < '0' || c > '9') && (c < 'a' || c > 'z')) return false;
  }
  return true;
}

// The pid of "<prefix><pid>-<tag>", or nothing for a name not of this kind.
std::optional<long> OwnerOf(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos || !IsTag(name.substr(dash + 1))) return std::nullopt;
  return ParsePid(name.substr(0, dash));
}

bool OurRealFolder(const fs::path& folder) {
  struct stat info {};
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

void RemoveContents(const fs::path& folder, int lock) {
  DeleteTempFiles(folder);
  if (lock >= 0) RemoveOwnedFile(folder / kTempFolderLock, lock);
}

}  // namespace

fs::path SystemTempFolder() {
  const char* folder = std::getenv(kTempFolderVariable);
  return folder != nullptr && *folder != '\0' ? fs::path(folder) : fs::path("/tmp");
}

fs::path TempFolder::PathFor(const fs::path& base, std::string_view prefix, std::string_view tag) {
  return base / (std::string(prefix) + std::to_string(::getpid()) + "-" + std::string(tag));
}

std::optional<TempFolder> TempFolder::Make(const fs::path& base, std::string_view prefix, std::string_view tag) {
  const fs::path folder = PathFor(base, prefix, tag);
  // A collector may take the lock file away before its lock is held: then
  // the folder is made again.
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (::mkdir(folder.c_str(), 0700) != 0) return std::nullopt;
    const int lock = CreateOwnedFile(folder / kTempFolderLock);
    if (lock >= 0) return TempFolder(folder, lock);
    ::rmdir(folder.c_str());
  }
  return std::nullopt;
}

std::optional<TempFolder> TempFolder::MakeUnique(const fs::path& base, std::string_view prefix) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char tag[9];
    std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(random()));
    if (auto folder = Make(base, prefix, tag)) return folder;
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

TempFolder::TempFolder(TempFolder&& other) noexcept : path_(std::move(other.path_)), lock_(other.lock_) {
  other.lock_ = -1;
  other.path_.clear();
}

TempFolder& TempFolder::operator=(TempFolder&& other) noexcept {
  if (this != &other) {
    Remove();
    path_ = std::move(other.path_);
    lock_ = other.lock_;
    other.lock_ = -1;
    other.path_.clear();
  }
  return *this;
}

TempFolder::~TempFolder() { Remove(); }

void TempFolder::Remove() {
  if (path_.empty()) return;
  RemoveContents(path_, lock_);
  lock_ = -1;
  ::rmdir(path_.c_str());  // only when empty: never someone else's files
  path_.clear();
}

std::vector<fs::path> TempFolder::Files() const {
  std::vector<fs::path> files;
  for (const char* name : kTempFileNames) files.push_back(path_ / name);
  files.push_back(path_ / kTempFolderLock);
  return files;
}

int CollectLeftoverTempFolders(const fs::path& base, std::string_view prefix) {
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path folder = it->path();
    const auto pid = OwnerOf(folder.filename().string(), prefix);
    if (!pid || !OurRealFolder(folder)) continue;
    const fs::path lockPath = folder / kTempFolderLock;
    struct stat info {};
    int lock = -1;
    if (::lstat(lockPath.c_str(), &info) == 0) {
      lock = TakeLeftover(lockPath, *pid);
      if (lock < 0) continue;
    } else if (ProcessExists(*pid)) {
      continue;  // being made: judged by its process alone
    }
    RemoveContents(folder, lock);
    if (::rmdir(folder.c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace tarvel
