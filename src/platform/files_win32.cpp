// Windows's side of files.h.
#include <io.h>
#include <process.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <cwctype>

#include "platform/files.h"
#include "platform/win32_util.h"

namespace tarvel::platform {

int OpenForReading(const std::filesystem::path& path, std::uint64_t& size) {
  // Others may go on reading, writing and renaming the file meanwhile, as
  // on POSIX; only a disk file is taken.
  HANDLE file = ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FailWith(::GetLastError());
  LARGE_INTEGER length{};
  if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileSizeEx(file, &length)) {
    ::CloseHandle(file);
    errno = EINVAL;
    return -1;
  }
  // Set only after both checks, so a refused file leaves the caller's value alone. The descriptor
  // made next stands for the handle, which CloseFile then closes.
  size = static_cast<std::uint64_t>(length.QuadPart);
  return AdoptHandle(file);
}

// Each request carries its own offset, so readers sharing a descriptor need no seek. The end of
// the file and an error both end the loop, and the caller sees only a short count. Unlike pread,
// ReadFile still moves the position of a synchronous handle, which matters to a WriteAll on the
// same file.
std::uint64_t ReadAt(int fd, std::uint64_t offset, void* into, std::uint64_t n) {
  HANDLE file = HandleOf(fd);
  auto* out = static_cast<std::uint8_t*>(into);
  std::uint64_t done = 0;
  while (done < n) {
    // A DWORD holds 32 bits, so large requests go in pieces: 2.5 GiB is read as 1, 1 and 0.5 GiB.
    const DWORD ask = static_cast<DWORD>(std::min<std::uint64_t>(n - done, 1u << 30));
    OVERLAPPED at{};
    // The 64-bit offset is split in two halves: 5 GiB is 0x140000000, giving Offset 0x40000000 and
    // OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset + done);
    at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
    DWORD got = 0;
    if (!::ReadFile(file, out + done, ask, &got, &at) || got == 0) break;
    done += got;
  }
  return done;
}

std::uint64_t WriteAll(int fd, const void* from, std::uint64_t n) {
  HANDLE file = HandleOf(fd);
  const auto* in = static_cast<const std::uint8_t*>(from);
  std::uint64_t done = 0;
  while (done < n) {
    const DWORD ask = static_cast<DWORD>(std::min<std::uint64_t>(n - done, 1u << 30));
    DWORD wrote = 0;
    if (!::WriteFile(file, in + done, ask, &wrote, nullptr)) {
      // The count only says that the write fell short; errno is what lets a caller ask
      // IsOutOfSpace for the reason.
      errno = ErrnoFrom(::GetLastError());
      break;
    }
    // A write that succeeds without taking a byte would otherwise repeat forever.
    if (wrote == 0) break;
    done += wrote;
  }
  return done;
}

// _close also closes the HANDLE beneath the descriptor, so nobody may close that one separately.
bool CloseFile(int fd) { return ::_close(fd) == 0; }

// Both descriptors refer to one file object and share its position; each needs its own CloseFile.
int DuplicateFile(int fd) {
  HANDLE copy = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), HandleOf(fd), ::GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
    return FailWith(::GetLastError());
  }
  return AdoptHandle(copy);
}

// FlushFileBuffers needs a handle with write access, so a descriptor from OpenForReading fails
// here.
bool FlushFile(int fd) { return ::FlushFileBuffers(HandleOf(fd)) != 0; }

bool IsOutOfSpace(int error) { return error == ENOSPC; }

long ProcessId() { return static_cast<long>(::GetCurrentProcessId()); }

bool MakePrivateFolder(const std::filesystem::path& folder) {
  // A new folder takes the access rules of the one it is made in: under
  // the user's temp folder that is the user alone.
  if (::CreateDirectoryW(SystemPath(folder).c_str(), nullptr)) return true;
  // Called for the errno it sets; its result is of no use here.
  FailWith(::GetLastError());
  return false;
}

bool IsOwnRealFolder(const std::filesystem::path& folder) {
  // These are the entry's own attributes, so a link or junction to a folder shows its reparse bit
  // and is turned down.
  const DWORD attributes = ::GetFileAttributesW(SystemPath(folder).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

bool RemoveEmptyFolder(const std::filesystem::path& folder) {
  return ::RemoveDirectoryW(SystemPath(folder).c_str()) != 0;
}

bool RemoveFile(const std::filesystem::path& path) { return ::DeleteFileW(SystemPath(path).c_str()) != 0; }

bool MayWriteFile(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(SystemPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

bool FolderTakesNewFiles(const std::filesystem::path& folder) {
  std::random_device random;
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::filesystem::path probe = folder / (".tarvel-probe-" + std::to_string(random()));
    // CREATE_NEW never opens a file that is already there, so a clash of names harms nothing. The
    // probe is deleted when its handle closes.
    HANDLE file = ::CreateFileW(SystemPath(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      ::CloseHandle(file);
      return true;
    }
    // Only a taken name is worth another try; any other error is already the answer.
    if (::GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

// Windows's access rules are lists that only a try reads right.
bool MayWriteFolder(const std::filesystem::path& folder) { return FolderTakesNewFiles(folder); }

// Checks the variables in the order GetTempPathW does, and returns the name, not the value. An
// empty variable counts as unset.
const char* TempFolderVariable() {
  for (const char* name : {"TMP", "TEMP"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return name;
  }
  return nullptr;
}

std::filesystem::path SystemTempFolder() {
  // GetTempPathW reads TMP, then TEMP, then falls back to the user's
  // profile or the Windows folder.
  wchar_t buffer[MAX_PATH + 2];
  const DWORD length = ::GetTempPathW(MAX_PATH + 2, buffer);
  // On success the length leaves out the final null, so the 262-character buffer allows at most
  // 261; a larger number is the size that would have been needed.
  if (length == 0 || length > MAX_PATH + 1) return std::filesystem::path(L"C:\\Windows\\Temp");
  std::wstring text(buffer, length);
  while (text.size() > 3 && (text.back() == L'\\' || text.back() == L'/')) text.pop_back();
  return std::filesystem::path(text);
}

// The first trouble found wins: characters, then the ending, then device names. So "CON." is
// reported as TrailingDotOrSpace, and "con.wav" as DeviceName.
NameTrouble TroubleWithName(const std::filesystem::path& name) {
  const std::wstring text = name.native();
  // These two end in a dot but are path steps, not names to be made.
  if (text.empty() || text == L"." || text == L"..") return NameTrouble::None;
  for (wchar_t c : text) {
    if (c < 32 || std::wstring_view(L"<>:\"/\\|?*").find(c) != std::wstring_view::npos) {
      return NameTrouble::ForbiddenCharacter;
    }
  }
  if (text.back() == L'.' || text.back() == L' ') return NameTrouble::TrailingDotOrSpace;
  // The device names stand for the device whatever the extension, and
  // with spaces before it ("CON .wav").
  std::wstring stem = text.substr(0, text.find(L'.'));
  while (!stem.empty() && stem.back() == L' ') stem.pop_back();
  for (wchar_t& c : stem) c = static_cast<wchar_t>(std::towupper(c));
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
    if (stem == device) return NameTrouble::DeviceName;
  }
  // "com1.wav" has the stem "COM1" and is refused; "COM10" has five characters and passes.
  if (stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT"))) {
    const wchar_t digit = stem[3];
    // Windows counts the superscript digits too.
    if ((digit >= L'1' && digit <= L'9') || digit == L'\u00b9' || digit == L'\u00b2' || digit == L'\u00b3') {
      return NameTrouble::DeviceName;
    }
  }
  return NameTrouble::None;
}

// Windows gives large pages only when memory is allocated, so there is nothing to ask for on an
// existing block.
void AdviseHugePages(void*, std::uint64_t) {}

}  // namespace tarvel::platform
