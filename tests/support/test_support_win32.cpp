// Windows's side of test_support.h.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdlib>

#include "support/test_support.h"

namespace tarvel::testing {

SmallTmpfs::SmallTmpfs(const std::filesystem::path& folder, std::uint64_t) : folder_(folder) {
  std::filesystem::create_directories(folder);
  why_ = "Windows has no small file system to mount for a test";
}

SmallTmpfs::~SmallTmpfs() = default;

namespace {

// Removes `path` and what is in it, each entry tried once (what cannot go
// stays, and the walk still ends). Tests may leave files read-only; links
// and junctions are removed as themselves, never followed.
void RemoveEntry(const std::wstring& path, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (folder && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    WIN32_FIND_DATAW data{};
    HANDLE find = ::FindFirstFileW((path + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring_view name = data.cFileName;
        if (name != L"." && name != L"..") RemoveEntry(path + L"\\" + data.cFileName, data.dwFileAttributes);
      } while (::FindNextFileW(find, &data));
      ::FindClose(find);
    }
  }
  if (folder) {
    ::RemoveDirectoryW(path.c_str());
  } else {
    ::DeleteFileW(path.c_str());
  }
}

}  // namespace

// std::filesystem goes through the C runtime here, which cannot reach a
// long path nor a name ending in a dot ("sub." is trimmed to "sub", and
// its remove_all then never ends): the W functions on the \\?\ form can.
std::filesystem::path ExactPath(const std::filesystem::path& path) {
  const std::filesystem::path full = path.is_absolute() ? path : std::filesystem::current_path() / path;
  std::wstring text = full.lexically_normal().make_preferred().native();
  while (text.size() > 3 && text.back() == L'\\') text.pop_back();
  if (text.starts_with(L"\\\\?\\")) return text;
  if (text.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + text.substr(2);
  return L"\\\\?\\" + text;
}

void MakeFoldersExactly(const std::filesystem::path& folder) {
  const std::filesystem::path full = folder.is_absolute() ? folder : std::filesystem::current_path() / folder;
  std::filesystem::path at;
  for (const std::filesystem::path& part : full) {
    at /= part;
    if (at.has_relative_path()) ::CreateDirectoryW(ExactPath(at).c_str(), nullptr);
  }
}

void RemoveTree(const std::filesystem::path& path) {
  const std::wstring root = ExactPath(path).native();
  const DWORD attributes = ::GetFileAttributesW(root.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) RemoveEntry(root, attributes);
}

// Windows opens paths of up to 32767 characters (\\?\ form): a chain that
// long is what no call opens.
std::filesystem::path MakeTooDeepFolder(const std::filesystem::path& root, const std::string& fileName) {
  const std::wstring level(200, L'd');
  std::wstring at = L"\\\\?\\" + std::filesystem::absolute(root).make_preferred().native();
  std::filesystem::path chain;
  while (at.size() <= 32767) {
    at += L"\\" + level;
    ::CreateDirectoryW(at.c_str(), nullptr);
    chain /= level;
  }
  const std::wstring file = at + L"\\" + std::filesystem::path(fileName).native();
  ::CloseHandle(::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  return chain;
}

long DeadPid() {
  // A process that ends at once: this program itself, asked for nothing.
  wchar_t self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_list_tests --gtest_filter=-*";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &process)) {
    return 0;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return static_cast<long>(process.dwProcessId);
}

const char* NoLinksHere() { return "no symbolic links: MinGW's std::filesystem makes none (ENOSYS)"; }

bool UnderWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void SetEnvironment(const std::string& name, const std::string& value) { ::_putenv_s(name.c_str(), value.c_str()); }

void UnsetEnvironment(const std::string& name) { ::_putenv_s(name.c_str(), ""); }

}  // namespace tarvel::testing
