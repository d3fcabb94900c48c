#pragma once
// The window's own temporary folder for the sample store,
// "<system temp>/tarvel-<pid>-<random>", made at start (new, private) and
// removed at the end. A crashed window leaves its folder behind; the next
// start removes the folders whose process is gone, never a live
// instance's.
//
// Qt-free on purpose: tarvel-batch collects its own leftovers
// ("tarvel-batch-<pid>-<k>") by the same rule, and the two can share this.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tarvel {

// Makes a new folder for process `pid` under `base`, readable by its owner
// only. Never one that existed before (a name taken, or a link planted in
// its place, is passed over); nothing when none could be made.
std::optional<std::filesystem::path> MakeStoreFolder(const std::filesystem::path& base, long pid);

// The process a store folder's name belongs to, or -1 when the name is not
// one of ours.
long StoreFolderPid(const std::string& name);

// The store's four temporary files in `folder`, then the folder itself if
// that left it empty. Anything else in it stays.
void RemoveStoreFolder(const std::filesystem::path& folder);

// True while a process with this id exists (also one we may not signal).
bool ProcessAlive(long pid);

// Removes every store folder under `base` (a real folder, not a
// link) whose process is not alive, ours excepted. Returns how many went.
int CollectDeadStoreFolders(const std::filesystem::path& base, long ownPid,
                            const std::function<bool(long)>& alive = ProcessAlive);

// This process's id.
long OwnPid();

}  // namespace tarvel
