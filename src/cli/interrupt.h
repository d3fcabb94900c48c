#pragma once
// Ctrl-C for tarvel-batch. The first one only raises a flag that the run
// polls (it then aborts and cleans up); a second one removes the temporary
// files and ends the process at once.

#include <atomic>
#include <filesystem>
#include <vector>

namespace tarvel::cli {

// Installs the handler; `tempFolders` are the lanes' folders.
const std::atomic<int>& InstallInterruptHandler(const std::vector<std::filesystem::path>& tempFolders);

}  // namespace tarvel::cli
