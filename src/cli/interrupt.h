#pragma once
// Ctrl-C for tarvel-batch. The first one only raises a flag that the run
// polls (it then aborts and cleans up); a second one removes the temporary
// files and ends the process at once.

#include <atomic>
#include <filesystem>
#include <vector>

namespace tarvel::cli {

// Holds Ctrl-C back (it stays pending) until the handler is installed, so
// that no folder is made that nothing would clean up.
void HoldInterrupts();

// Installs the handler and lets a held Ctrl-C through; `tempFolders` are
// the lanes' folders.
const std::atomic<int>& InstallInterruptHandler(const std::vector<std::filesystem::path>& tempFolders);

}  // namespace tarvel::cli
