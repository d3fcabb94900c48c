#pragma once
// What the Win32 implementations share: paths in the form the W functions
// take, descriptors over handles, and system errors as errno values.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace tarvel::platform {

// `path` for a W function: absolute, and in the \\?\ form once it nears
// MAX_PATH, so that long paths work whatever the system's policy, or when
// a name along it ends in a dot or a space, which the usual form trims
// (such names come from a listing, made elsewhere: "sub." is not "sub").
std::wstring SystemPath(const std::filesystem::path& path);

// The path the system has for an open handle, in the \\?\ form; empty
// when it cannot tell. `openedBy`, the path the handle was opened by,
// names its drive where the system gives only the path within the volume.
std::wstring FinalPathOf(HANDLE handle, const std::filesystem::path& openedBy);

// A descriptor that owns `handle` (closing it closes the handle); -1, with
// the handle closed, on failure.
int AdoptHandle(HANDLE handle);
HANDLE HandleOf(int fd);

// Sets errno from a system error code and returns -1.
int FailWith(DWORD error);
// errno for a system error code.
int ErrnoFrom(DWORD error);

// Which file a handle is open on: the same file by any path has the same id.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileId&) const = default;
};
bool IdOf(HANDLE handle, FileId& id);

// UTF-8 from UTF-16 and back.
std::string Utf8FromWide(const wchar_t* text, std::size_t length);
std::wstring WideFromUtf8(const char* text, std::size_t length);

}  // namespace tarvel::platform
