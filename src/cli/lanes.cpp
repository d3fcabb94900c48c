#include "cli/lanes.h"

#include <string>

namespace tarvel::cli {
namespace fs = std::filesystem;

bool Lanes::Make(const fs::path& base, int jobs, std::uint64_t budget, PartFileRegistry& partFiles,
                 fs::path& failed) {
  // The run keeps `jobs` cores busy: when fewer files than that are left,
  // the idle lanes' cores help the files still converting.
  cores_ = std::make_shared<CoreBudget>(jobs);
  for (int k = 0; k < jobs; ++k) {
    auto folder = TempFolder::Make(base, kTempFolderPrefix, std::to_string(k));
    if (!folder) {
      failed = TempFolder::PathFor(base, kTempFolderPrefix, std::to_string(k));
      return false;
    }
    owned_.push_back(std::make_unique<ConversionLane>(StoreSettings{folder->Path(), budget}, cores_));
    owned_.back()->partFiles = &partFiles;
    folders_.push_back(std::move(*folder));
  }
  return true;
}

std::vector<ConversionLane*> Lanes::Raw() const {
  std::vector<ConversionLane*> raw;
  for (const auto& lane : owned_) raw.push_back(lane.get());
  return raw;
}

std::vector<fs::path> Lanes::Folders() const {
  std::vector<fs::path> folders;
  for (const TempFolder& folder : folders_) folders.push_back(folder.Path());
  return folders;
}

std::vector<fs::path> Lanes::Files() const {
  std::vector<fs::path> files;
  for (const TempFolder& folder : folders_) {
    for (fs::path& file : folder.Files()) files.push_back(std::move(file));
  }
  return files;
}

}  // namespace tarvel::cli
