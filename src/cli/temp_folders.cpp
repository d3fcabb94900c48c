#include "cli/temp_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "wav/owned_file.h"

namespace tarvel::cli {
namespace {
namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "tarvel-batch-";

// The pid of "tarvel-batch-<pid>-<k>".
std::optional<long> RunOf(std::string_view name) {
  if (!name.starts_with(kPrefix)) return std::nullopt;
  name.remove_prefix(kPrefix.size());
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos || !ParsePid(name.substr(dash + 1))) return std::nullopt;
  return ParsePid(name.substr(0, dash));
}

bool OurFolder(const fs::path& folder) {
  struct stat info {};
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

// The lock descriptor of a new folder; -1 when it cannot be made. A
// collector may take the lock file away before its lock is held: then
// the folder is made again.
int MakeLockedFolder(const fs::path& folder) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (::mkdir(folder.c_str(), 0700) != 0) return -1;
    const int lock = CreateOwnedFile(folder / kTempLockName);
    if (lock >= 0) return lock;
    ::rmdir(folder.c_str());
  }
  return -1;
}

}  // namespace

int RemoveLeftoverTempFolders(const fs::path& base) {
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path folder = it->path();
    const auto pid = RunOf(folder.filename().string());
    if (!pid || !OurFolder(folder)) continue;
    const fs::path lockPath = folder / kTempLockName;
    struct stat info {};
    int lock = -1;
    if (::lstat(lockPath.c_str(), &info) == 0) {
      lock = TakeLeftover(lockPath, *pid);
      if (lock < 0) continue;
    } else if (ProcessExists(*pid)) {
      continue;  // being made, or an older run's: judged by its process alone
    }
    DeleteTempFiles(folder);
    if (lock >= 0) RemoveOwnedFile(lockPath, lock);
    if (::rmdir(folder.c_str()) == 0) ++removed;
  }
  return removed;
}

Lanes::~Lanes() {
  owned_.clear();
  for (std::size_t k = 0; k < folders_.size(); ++k) {
    DeleteTempFiles(folders_[k]);
    RemoveOwnedFile(folders_[k] / kTempLockName, locks_[k]);
    ::rmdir(folders_[k].c_str());  // only when empty: never someone else's files
  }
}

bool Lanes::Make(const fs::path& base, int jobs, std::uint64_t budget, PartFileRegistry& partFiles,
                 fs::path& failed) {
  // The run keeps `jobs` cores busy: when fewer files than that are left,
  // the idle lanes' cores help the files still converting.
  cores_ = std::make_shared<CoreBudget>(jobs);
  for (int k = 0; k < jobs; ++k) {
    const fs::path folder = base / (std::string(kPrefix) + std::to_string(::getpid()) + "-" + std::to_string(k));
    const int lock = MakeLockedFolder(folder);
    if (lock < 0) {
      failed = folder;
      return false;
    }
    folders_.push_back(folder);
    locks_.push_back(lock);
    owned_.push_back(std::make_unique<ConversionLane>(StoreSettings{folder, budget}, cores_));
    owned_.back()->partFiles = &partFiles;
  }
  return true;
}

std::vector<ConversionLane*> Lanes::Raw() const {
  std::vector<ConversionLane*> raw;
  for (const auto& lane : owned_) raw.push_back(lane.get());
  return raw;
}

std::vector<fs::path> Lanes::Files() const {
  std::vector<fs::path> files;
  for (const auto& folder : folders_) {
    for (const char* name :
         {kTempRawFrames, kTempFrameEnvelope, kTempScratchEnvelope, kTempWorkingCopy, kTempLockName}) {
      files.push_back(folder / name);
    }
  }
  return files;
}

}  // namespace tarvel::cli
