#pragma once
// The lanes of a tarvel-batch run, each with its temporary folder
// "tarvel-batch-<pid>-<k>" in the temp base. Each folder holds a lock file
// for as long as its run lives (see wav/owned_file.h), so a later run can
// collect what a crashed or killed run left behind and leave a live run's
// folders alone.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "convert/conversion_lane.h"

namespace tarvel::cli {

inline constexpr const char* kTempLockName = "tarvel-batch.lock";

// Removes the temporary folders in `base` whose runs are gone: the name
// says "tarvel-batch-<pid>-<k>", the folder is this user's, and its lock
// file's lock is free (a folder without one: process <pid> is gone).
// Only the temporary files and the lock are removed, then the folder if
// empty. Returns how many folders went.
int RemoveLeftoverTempFolders(const std::filesystem::path& base);

class Lanes {
 public:
  Lanes() = default;
  Lanes(const Lanes&) = delete;
  Lanes& operator=(const Lanes&) = delete;
  // Removes the temporary files, the locks and the folders.
  ~Lanes();

  // `jobs` lanes sharing `budget`, their folders in `base`, their part
  // files listed in `partFiles`. False, with the folder in `failed`, when
  // a folder cannot be made.
  bool Make(const std::filesystem::path& base, int jobs, std::uint64_t budget, PartFileRegistry& partFiles,
            std::filesystem::path& failed);

  std::vector<ConversionLane*> Raw() const;
  const std::vector<std::filesystem::path>& Folders() const { return folders_; }
  // What an at-once cleanup removes: every folder's temporary files and lock.
  std::vector<std::filesystem::path> Files() const;

 private:
  std::shared_ptr<CoreBudget> cores_;
  std::vector<std::unique_ptr<ConversionLane>> owned_;
  std::vector<std::filesystem::path> folders_;
  std::vector<int> locks_;
};

}  // namespace tarvel::cli
