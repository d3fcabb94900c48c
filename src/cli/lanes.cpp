#include "cli/lanes.h"

namespace tarvel::cli {
namespace fs = std::filesystem;

bool Lanes::Make(const fs::path& base, int jobs, std::uint64_t memoryLimit, PartFileRegistry& partFiles) {
  // The run keeps `jobs` cores busy: when fewer files than that are left,
  // the idle lanes' cores help the files still converting.
  cores_ = std::make_shared<CoreBudget>(jobs);
  const std::uint64_t share = memoryLimit / static_cast<std::uint64_t>(jobs);
  for (int k = 0; k < jobs; ++k) {
    // A name nobody can foresee: another user of a shared temp folder
    // cannot take it first.
    auto folder = TempFolder::MakeUnique(base, kTempFolderPrefix);
    if (!folder) return false;
    const std::uint64_t budget = k == 0 ? memoryLimit - share * static_cast<std::uint64_t>(jobs - 1) : share;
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
