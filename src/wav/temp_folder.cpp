/*
 * Creates per-process temporary folders, removes them when their owner object goes, and sweeps up
 * those left by dead processes. The folder name carries the pid and the lock file marks the owner,
 * and the sweep relies on both to tell leftovers from folders in use. An object with an empty path
 * owns nothing, which is how moves hand over the duty to delete.
 */
#include "wav/temp_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "platform/files.h"
#include "wav/owned_file.h"
#include "wav/sample_store.h"

namespace tarvel {
namespace fs = std::filesystem;
namespace {

// The tag may not contain a dash, so a name has one reading: with prefix "p-", "p-412-00ff" splits
// into "412" and "00ff", while "p-412-00-ff" is refused.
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

// A negative lock means none is held, so the lock file is left alone.
void RemoveContents(const fs::path& folder, int lock) {
  DeleteTempFiles(folder);
  if (lock >= 0) RemoveOwnedFile(folder / kTempFolderLock, lock);
}

}  // namespace

fs::path TempFolder::PathFor(const fs::path& base, std::string_view prefix, std::string_view tag) {
  return base / (std::string(prefix) + std::to_string(platform::ProcessId()) + "-" + std::string(tag));
}

std::optional<TempFolder> TempFolder::Make(const fs::path& base, std::string_view prefix, std::string_view tag) {
  const fs::path folder = PathFor(base, prefix, tag);
  // A collector may take the lock file away before its lock is held: then
  // the folder is made again.
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (!platform::MakePrivateFolder(folder)) return std::nullopt;
    const int lock = CreateOwnedFile(folder / kTempFolderLock);
    if (lock >= 0) return TempFolder(folder, lock);
    // The folder has to go before the next attempt, because making it fails while the name exists.
    platform::RemoveEmptyFolder(folder);
  }
  return std::nullopt;
}

std::optional<TempFolder> TempFolder::MakeUnique(const fs::path& base, std::string_view prefix) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char tag[9];
    // Eight lower-case hex digits and the terminator fill the buffer. Upper-case digits would fail
    // IsTag, and the sweep would skip the folder.
    std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(random()));
    if (auto folder = Make(base, prefix, tag)) return folder;
    // Only a taken name is worth another tag; other errors end the search.
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

TempFolder::TempFolder(TempFolder&& other) noexcept : path_(std::move(other.path_)), lock_(other.lock_) {
  other.lock_ = -1;
  // A moved-from path has an unspecified value, so it is cleared; otherwise both objects could
  // delete the same folder.
  other.path_.clear();
}

TempFolder& TempFolder::operator=(TempFolder&& other) noexcept {
  if (this != &other) {
    // The folder owned so far is removed before its path is overwritten, or nothing would delete
    // it.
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
  platform::RemoveEmptyFolder(path_);  // only when empty: never someone else's files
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
    if (!pid || !platform::IsOwnRealFolder(folder)) continue;
    const fs::path lockPath = folder / kTempFolderLock;
    int lock = -1;
    // The link itself is examined, so a dangling link still counts as a lock file.
    if (std::error_code lockEc; fs::exists(fs::symlink_status(lockPath, lockEc))) {
      lock = TakeLeftover(lockPath, *pid);
      if (lock < 0) continue;
    } else if (ProcessExists(*pid)) {
      continue;  // being made: judged by its process alone
    }
    RemoveContents(folder, lock);
    // A folder that still holds other files stays and is not counted, though its store files are
    // gone.
    if (platform::RemoveEmptyFolder(folder)) ++removed;
  }
  return removed;
}

}  // namespace tarvel
