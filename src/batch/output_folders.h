#pragma once
// Creating the output folders of a row before its file is written.

#include <filesystem>
#include <functional>

namespace tarvel {

// Creates every missing folder along `folder`, shallowest first. A prefix
// that already names a file or folder, or that is a drive ("D:"), is left
// alone; a failed creation makes the result false but deeper levels are
// still tried. `pumpOne` (if any) handles one pending event per level.
bool MakeOutputFolders(const std::filesystem::path& folder, const std::function<void()>& pumpOne = {});

}  // namespace tarvel
