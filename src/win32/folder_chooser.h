#pragma once
// The shell's folder picker, titled "フォルダを選択してください", opened on
// a folder.

#include <windows.h>

#include <filesystem>
#include <optional>

namespace tarvel::win32 {

// The chosen folder, or nothing when the user cancelled or chose
// something that is not a folder of the file system.
std::optional<std::filesystem::path> ChooseFolder(HWND owner, const std::filesystem::path& initial);

}  // namespace tarvel::win32
