#pragma once
// Files that tell whether the process that made them still runs. The maker
// creates one under a name of its own and holds a lock on it for as long
// as it lives (flock on POSIX, LockFileEx on Windows); the system drops the
// lock when the process ends, even after kill -9 or a forced end. So a later run can tell a leftover of a dead run (lock free)
// from a file in use (lock held), whatever became of the process id in the
// name: ids are reused, locks are not.

#include <filesystem>
#include <optional>
#include <string_view>

namespace tarvel {

// Creates `path` exclusively (never over an existing name), for writing,
// and takes its lock. Returns the descriptor (closing it drops the lock),
// or -1 with errno set: EEXIST when the name is taken, EAGAIN when a
// collector removed the file before the lock was taken (try another name).
int CreateOwnedFile(const std::filesystem::path& path);
// The same for `name` in the open folder `folder` (a descriptor; POSIX).
int CreateOwnedFileAt(int folder, const char* name);

// True while some process has this id (a reused id counts too); ids that
// do not name one process (0, negative) count as alive.
bool ProcessExists(long pid);

// A process id written in a name: decimal digits only, no sign.
std::optional<long> ParsePid(std::string_view digits);

// Takes a leftover: `path` is a regular file of this user (on Windows: in
// the user's own folders) whose lock is free (or, on a file system without locks, whose maker `pid` is gone).
// Returns the descriptor holding its lock, for RemoveOwnedFile; -1 when
// the file is in use, not ours or cannot be judged.
int TakeLeftover(const std::filesystem::path& path, long pid);

// Removes `path` if it still names the file open as `fd`, then closes `fd`.
bool RemoveOwnedFile(const std::filesystem::path& path, int fd);

}  // namespace tarvel
