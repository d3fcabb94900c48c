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

void RemoveTree(const std::filesystem::path& path) {
  std::error_code ec;
  // Tests may leave files read-only; links are removed, never followed.
  for (std::filesystem::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add,
                                 ec);
  }
  std::filesystem::remove_all(path, ec);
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

void SetEnvironment(const std::string& name, const std::string& value) { ::_putenv_s(name.c_str(), value.c_str()); }

void UnsetEnvironment(const std::string& name) { ::_putenv_s(name.c_str(), ""); }

}  // namespace tarvel::testing
