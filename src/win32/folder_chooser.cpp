/*
 * Runs the shell's folder dialog, whose callback selects the starting folder, and turns the item
 * list it returns into a path.
 */
#include "win32/folder_chooser.h"

#include <shlobj.h>

#include <vector>

namespace tarvel::win32 {
namespace {

int CALLBACK OpenOn(HWND browser, UINT message, LPARAM, LPARAM initial) {
  // TRUE marks the value as a path string, not an item list.
  if (message == BFFM_INITIALIZED && initial != 0) SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, initial);
  return 0;
}

}  // namespace

std::optional<std::filesystem::path> ChooseFolder(HWND owner, const std::filesystem::path& initial) {
  const std::wstring start = initial.wstring();
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.lpszTitle = L"フォルダを選択してください";
  info.lpfn = OpenOn;
  // Points into start, which has to live until the dialog returns; 0 makes the callback select
  // nothing.
  info.lParam = start.empty() ? 0 : reinterpret_cast<LPARAM>(start.c_str());
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  if (chosen == nullptr) return std::nullopt;
  // Long paths too: the folder need not fit MAX_PATH.
  std::vector<wchar_t> path(32768);
  const bool found = SHGetPathFromIDListEx(chosen, path.data(), DWORD(path.size()), GPFIDL_DEFAULT);
  // The list is ours to free, so this comes before either return.
  CoTaskMemFree(chosen);
  if (!found || path[0] == L'\0') return std::nullopt;
  return std::filesystem::path(path.data());
}

}  // namespace tarvel::win32
