#pragma once
// The window's own temporary folder for the sample store,
// "<system temp>/tarvel-<pid>", made at start and removed at the end.
// A crashed window leaves its folder behind; the next start removes the
// folders whose process is gone, never a live instance's.
//
// Qt-free on purpose: tarvel-batch collects its own leftovers
// ("tarvel-batch-<pid>-<k>") by the same rule, and the two can share this.

#include <filesystem>
#include <functional>

namespace tarvel {

// The folder of process `pid` under `base`.
std::filesystem::path StoreFolderOf(const std::filesystem::path& base, long pid);

// The store's four temporary files in `folder`, then the folder itself if
// that left it empty. Anything else in it stays.
void RemoveStoreFolder(const std::filesystem::path& folder);

// True while a process with this id exists (also one we may not signal).
bool ProcessAlive(long pid);

// Removes every "tarvel-<pid>" folder under `base` (a real folder, not a
// link) whose process is not alive, ours excepted. Returns how many went.
int CollectDeadStoreFolders(const std::filesystem::path& base, long ownPid,
                            const std::function<bool(long)>& alive = ProcessAlive);

// This process's id.
long OwnPid();

}  // namespace tarvel
