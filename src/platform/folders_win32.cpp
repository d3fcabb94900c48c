// Windows's side of folders.h: the W functions on SystemPath's form. A
// folder is listed with FindFirstFileExW, whose data carry each entry's
// size and time; only a link's target takes a handle of its own.
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/folders.h"
#include "platform/win32_util.h"

namespace tarvel::platform {
namespace fs = std::filesystem;
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::error_code ErrorFrom(DWORD error) { return {ErrnoFrom(error), std::generic_category()}; }

fs::file_time_type TimeOf(const FILETIME& time) {
  // FILETIME counts 100 ns from 1601, the system clock from 1970.
  using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
  constexpr std::int64_t kTicksBefore1970 = 116'444'736'000'000'000;
  const auto ticks = static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                               time.dwLowDateTime);
  const std::chrono::sys_time<Ticks> system{Ticks(ticks - kTicksBefore1970)};
  return std::chrono::time_point_cast<fs::file_time_type::duration>(std::chrono::file_clock::from_sys(system));
}

EntryFacts FactsFrom(DWORD attributes, DWORD sizeHigh, DWORD sizeLow, const FILETIME& lastWrite) {
  EntryFacts facts;
  const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  facts.type = folder ? fs::file_type::directory : fs::file_type::regular;
  if (!folder) facts.size = (static_cast<std::uintmax_t>(sizeHigh) << 32) | sizeLow;
  facts.lastWrite = TimeOf(lastWrite);
  return facts;
}

// A symbolic link or a junction stands for a name elsewhere; other reparse
// points (a file in the cloud, a deduplicated one) are what they seem.
bool IsLink(DWORD attributes, DWORD reparseTag) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(reparseTag);
}

// What the path leads to, through a handle: links are followed on opening.
EntryFacts FactsThroughHandle(const std::wstring& path, std::error_code& ec) {
  EntryFacts facts;
  HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    ec = ErrorFrom(::GetLastError());
    facts.type = ec == std::errc::no_such_file_or_directory ? fs::file_type::not_found : fs::file_type::none;
    return facts;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ec.clear();
    facts.type = fs::file_type::character;  // a device such as CON
  } else if (::GetFileInformationByHandle(handle, &info)) {
    ec.clear();
    facts = FactsFrom(info.dwFileAttributes, info.nFileSizeHigh, info.nFileSizeLow, info.ftLastWriteTime);
  } else {
    ec = ErrorFrom(::GetLastError());
  }
  ::CloseHandle(handle);
  return facts;
}

// "\\?\C:\x" as "C:\x", "\\?\UNC\host\share" as "\\host\share".
std::wstring WithoutLongPrefix(std::wstring text) {
  if (text.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + text.substr(8);
  if (text.starts_with(L"\\\\?\\")) return text.substr(4);
  return text;
}

}  // namespace

std::vector<FolderEntry> ListFolder(const fs::path& folder, std::error_code& ec) {
  std::vector<FolderEntry> entries;
  std::wstring pattern = SystemPath(folder);
  if (!pattern.ends_with(L'\\')) pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data{};
  HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // A drive's root has no "." to find: empty, when it is a folder at all.
    std::error_code typeError;
    if (error == ERROR_FILE_NOT_FOUND && FactsOf(folder, typeError).type == fs::file_type::directory) {
      ec.clear();
    } else {
      ec = ErrorFrom(error);
    }
    return entries;
  }
  do {
    const std::wstring_view name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    FolderEntry entry;
    entry.name = fs::path(std::wstring(name));
    entry.isLink = IsLink(data.dwFileAttributes, data.dwReserved0);
    if (entry.isLink) {
      entry.facts = FactsThroughHandle(SystemPath(folder / entry.name), entry.typeError);
    } else {
      entry.facts = FactsFrom(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow, data.ftLastWriteTime);
    }
    entries.push_back(std::move(entry));
  } while (::FindNextFileW(find, &data));
  const DWORD error = ::GetLastError();
  ::FindClose(find);
  if (error == ERROR_NO_MORE_FILES) {
    ec.clear();
  } else {
    ec = ErrorFrom(error);
  }
  return entries;
}

EntryFacts FactsOf(const fs::path& path, std::error_code& ec) {
  const std::wstring full = SystemPath(path);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(full.c_str(), GetFileExInfoStandard, &data)) {
    ec = ErrorFrom(::GetLastError());
    EntryFacts facts;
    facts.type = ec == std::errc::no_such_file_or_directory ? fs::file_type::not_found : fs::file_type::none;
    return facts;
  }
  // The attributes are the entry's own; a link's target needs opening.
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return FactsThroughHandle(full, ec);
  ec.clear();
  return FactsFrom(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow, data.ftLastWriteTime);
}

bool EntryExists(const fs::path& path) {
  return ::GetFileAttributesW(SystemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

fs::path RealPath(const fs::path& path, std::error_code& ec) {
  HANDLE handle = ::CreateFileW(SystemPath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    ec = ErrorFrom(::GetLastError());
    return {};
  }
  const std::wstring real = FinalPathOf(handle, path);
  ::CloseHandle(handle);
  ec.clear();
  // Where the system cannot say (Wine, for a name ending in a dot), the
  // path as spelled, links along it unresolved.
  return fs::path(WithoutLongPrefix(real.empty() ? SystemPath(path) : real));
}

fs::path AbsolutePath(const fs::path& path, std::error_code& ec) {
  ec.clear();
  if (path.empty()) return path;
  std::wstring full(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) break;
    if (length < full.size()) {
      full.resize(length);
      return fs::path(full);
    }
    full.resize(length + 1);
  }
  ec = ErrorFrom(::GetLastError());
  return {};
}

bool MakeFolder(const fs::path& folder, std::error_code& ec) {
  if (::CreateDirectoryW(SystemPath(folder).c_str(), nullptr)) {
    ec.clear();
    return true;
  }
  const DWORD error = ::GetLastError();
  std::error_code typeError;
  if (error == ERROR_ALREADY_EXISTS && FactsOf(folder, typeError).type == fs::file_type::directory) {
    ec.clear();
  } else {
    ec = ErrorFrom(error);
  }
  return false;
}

}  // namespace tarvel::platform
