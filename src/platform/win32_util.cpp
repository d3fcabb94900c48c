#include "platform/win32_util.h"

#include <io.h>
#include <fcntl.h>

#include <cerrno>
#include <cwctype>
#include <vector>

namespace tarvel::platform {
namespace {

constexpr DWORD kDiskQuotaExceeded = 1295;  // ERROR_DISK_QUOTA_EXCEEDED, missing from MinGW's headers

bool TrimmedByUsualForm(const std::filesystem::path& path) {
  for (const std::filesystem::path& part : path.relative_path()) {
    const std::wstring& name = part.native();
    if (name.empty() || name == L"." || name == L"..") continue;
    if (name.back() == L'.' || name.back() == L' ') return true;
  }
  return false;
}

// The path of an open handle within its volume: "\users\me".
std::wstring PathWithinVolume(HANDLE handle) {
  std::vector<std::uint8_t> buffer(sizeof(FILE_NAME_INFO) + 1024 * sizeof(wchar_t));
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (::GetFileInformationByHandleEx(handle, FileNameInfo, buffer.data(), static_cast<DWORD>(buffer.size()))) {
      const auto* info = reinterpret_cast<const FILE_NAME_INFO*>(buffer.data());
      return std::wstring(info->FileName, info->FileNameLength / sizeof(wchar_t));
    }
    if (::GetLastError() != ERROR_MORE_DATA) return {};
    buffer.resize(sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t));
  }
  return {};
}

// "C:" of a path on a drive letter, in the \\?\ form or not; empty for
// anything else (a share).
std::wstring DriveOf(const std::filesystem::path& path) {
  std::error_code ec;
  std::wstring text = path.is_absolute() ? path.native() : std::filesystem::absolute(path, ec).native();
  if (text.starts_with(L"\\\\?\\")) text.erase(0, 4);
  const bool drive =
      text.size() >= 3 && std::iswalpha(text[0]) && text[1] == L':' && (text[2] == L'\\' || text[2] == L'/');
  return drive ? text.substr(0, 2) : std::wstring();
}

// The path the system reports for an open handle, \\?\ form.
std::wstring ReportedPathOf(HANDLE handle, const std::filesystem::path& openedBy) {
  std::wstring text(512, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length = ::GetFinalPathNameByHandleW(handle, text.data(), static_cast<DWORD>(text.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) break;
    if (length < text.size()) {
      text.resize(length);
      return text;
    }
    text.resize(length + 1);
  }
  // Wine answers that only below MAX_PATH (ERROR_MORE_DATA whatever the
  // buffer); the path within the volume it gives at any length. The drive
  // is the opening path's, when the volumes agree (no link led elsewhere).
  const std::wstring drive = DriveOf(openedBy);
  const std::wstring name = PathWithinVolume(handle);
  DWORD serial = 0;
  BY_HANDLE_FILE_INFORMATION info{};
  if (drive.empty() || name.empty() ||
      !::GetVolumeInformationW((drive + L"\\").c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0) ||
      !::GetFileInformationByHandle(handle, &info) || info.dwVolumeSerialNumber != serial) {
    return {};
  }
  return L"\\\\?\\" + drive + name;
}

}  // namespace

std::wstring SystemPath(const std::filesystem::path& path) {
  if (path.native().starts_with(L"\\\\?\\")) return path.native();
  std::error_code ec;
  std::filesystem::path full = path.is_absolute() ? path : std::filesystem::absolute(path, ec);
  if (ec) full = path;
  const std::filesystem::path normal = full.lexically_normal();
  std::wstring text = normal.wstring();
  for (wchar_t& c : text) {
    if (c == L'/') c = L'\\';
  }
  // Short paths keep their usual form: it is what messages and other
  // programs expect, and it resolves "CON" and friends as Windows always did;
  // only a name the usual form would trim needs the \\?\ form to be reached.
  constexpr std::size_t kShortEnough = 240;
  if ((text.size() < kShortEnough && !TrimmedByUsualForm(normal)) || text.starts_with(L"\\\\?\\")) return text;
  if (text.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + text.substr(2);
  return L"\\\\?\\" + text;
}

int AdoptHandle(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return -1;
  const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    ::CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}

HANDLE HandleOf(int fd) {
  if (fd < 0) return INVALID_HANDLE_VALUE;
  return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

int ErrnoFrom(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_COMMITMENT_LIMIT:
      return ENOMEM;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
      return EOPNOTSUPP;
    default:
      return EIO;
  }
}

int FailWith(DWORD error) {
  errno = ErrnoFrom(error);
  return -1;
}

bool IdOf(HANDLE handle, FileId& id) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return false;
  id.volume = info.dwVolumeSerialNumber;
  id.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

std::wstring FinalPathOf(HANDLE handle, const std::filesystem::path& openedBy) {
  const std::wstring reported = ReportedPathOf(handle, openedBy);
  // Wine reports "sub." as "sub": a path that leads elsewhere is no answer.
  FileId opened, found;
  if (reported.empty() || !IdOf(handle, opened)) return {};
  HANDLE again = ::CreateFileW(reported.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (again == INVALID_HANDLE_VALUE) return {};
  const bool same = IdOf(again, found) && found == opened;
  ::CloseHandle(again);
  return same ? reported : std::wstring();
}

std::string Utf8FromWide(const wchar_t* text, std::size_t length) {
  if (length == 0) return {};
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), bytes, nullptr, nullptr);
  return out;
}

std::wstring WideFromUtf8(const char* text, std::size_t length) {
  if (length == 0) return {};
  const int chars = ::MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(chars > 0 ? chars : 0), L'\0');
  if (chars > 0) ::MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(length), out.data(), chars);
  return out;
}

}  // namespace tarvel::platform
