#pragma once
// The lanes of a tarvel-batch run, each with its temporary folder
// "tarvel-batch-<pid>-<random>" in the temp base (see wav/temp_folder.h),
// all sharing the run's cores and memory.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "convert/conversion_lane.h"
#include "wav/temp_folder.h"

namespace tarvel::cli {

inline constexpr const char* kTempFolderPrefix = "tarvel-batch-";

class Lanes {
 public:
  Lanes() = default;
  Lanes(const Lanes&) = delete;
  Lanes& operator=(const Lanes&) = delete;

  // `jobs` lanes sharing `memoryLimit` (their budgets add up to it), their
  // folders in `base`, their part files listed in `partFiles`. False when
  // a folder cannot be made.
  bool Make(const std::filesystem::path& base, int jobs, std::uint64_t memoryLimit, PartFileRegistry& partFiles);

  std::vector<ConversionLane*> Raw() const;
  std::vector<std::filesystem::path> Folders() const;
  // What an at-once cleanup removes: every folder's temporary files and lock.
  std::vector<std::filesystem::path> Files() const;

 private:
  std::shared_ptr<CoreBudget> cores_;
  std::vector<TempFolder> folders_;
  std::vector<std::unique_ptr<ConversionLane>> owned_;  // last: the lanes go before their folders
};

}  // namespace tarvel::cli
