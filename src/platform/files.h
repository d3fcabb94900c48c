#pragma once
// Open files and folders as the system gives them. Files are reached through
// descriptors, small integers on every system: POSIX's own, or on Windows
// the C runtime's wrapped around a HANDLE, so the classes above them hold
// one member type everywhere. Failures set errno.

#include <cstdint>
#include <filesystem>

namespace tarvel::platform {

// A regular file opened for reading (a device, a pipe or a folder is
// refused, so that nothing can block a reader); its size in `size`.
// -1 on failure.
int OpenForReading(const std::filesystem::path& path, std::uint64_t& size);
// Reads up to `n` bytes at `offset`, whatever else reads the file at the
// same time. Returns the bytes read: fewer at the end or on an error.
std::uint64_t ReadAt(int fd, std::uint64_t offset, void* into, std::uint64_t n);
// Writes at the file's position; returns the bytes written (fewer when the
// disk is full).
std::uint64_t WriteAll(int fd, const void* from, std::uint64_t n);
// False when closing reports an error (the last writes failed).
bool CloseFile(int fd);
// A second descriptor of the same open file (and its lock); -1 on failure.
int DuplicateFile(int fd);
// Makes an open file's contents durable.
bool FlushFile(int fd);

// True for an errno that says the disk (or the user's quota) is full.
bool IsOutOfSpace(int error);

// This process's id.
long ProcessId();

// Makes `folder` new, readable by this user only. False (errno EEXIST)
// when the name is taken, by anything.
bool MakePrivateFolder(const std::filesystem::path& folder);
// True when `folder` is a folder itself (no link) that this user owns.
bool IsOwnRealFolder(const std::filesystem::path& folder);
// Removes `folder` only when it is empty.
bool RemoveEmptyFolder(const std::filesystem::path& folder);
bool RemoveFile(const std::filesystem::path& path);

// True when this process may write the existing file `path`.
bool MayWriteFile(const std::filesystem::path& path);
// True when the access rules let this process make files in `folder`.
bool MayWriteFolder(const std::filesystem::path& folder);
// True when a new file can really be made in `folder` (tried, then removed).
bool FolderTakesNewFiles(const std::filesystem::path& folder);

// The system's folder for temporary files: TMPDIR, or /tmp when it is
// unset or empty, on POSIX; on Windows TMP, TEMP or the user's own.
// Whether it exists is the caller's question.
std::filesystem::path SystemTempFolder();
// The variable SystemTempFolder took it from; nullptr for the default.
const char* TempFolderVariable();

// Why the system cannot hold a file or folder named `name` (one
// component), or None. Only Windows refuses names: its device names (CON,
// NUL, COM1, ... with any extension), names ending in a dot or a space,
// and characters such as ':' or '?' that a name from elsewhere may carry.
enum class NameTrouble { None, DeviceName, TrailingDotOrSpace, ForbiddenCharacter };
NameTrouble TroubleWithName(const std::filesystem::path& name);

// Asks for huge pages on a large block of memory, where the system has them.
void AdviseHugePages(void* block, std::uint64_t bytes);

}  // namespace tarvel::platform
