#pragma once
// Creating and opening the output folder of a row before its file is
// written.

#include <filesystem>
#include <functional>

#include "batch/input_tree.h"
#include "wav/output_folder.h"

namespace tarvel {

// Creates every missing folder along `folder`, shallowest first. A prefix
// that already names a file or folder, or that is a drive ("D:"), is left
// alone; a failed creation makes the result false but deeper levels are
// still tried. `pumpOne` (if any) handles one pending event per level.
bool MakeOutputFolders(const std::filesystem::path& folder, const std::function<void()>& pumpOne = {});

// The folder an output file goes into, opened.
struct RowFolder {
  enum class Status { Ready, CannotMake, Refused };
  Status status = Status::CannotMake;
  OutputFolder folder;               // Ready: write through this, not the path
  std::filesystem::path realFolder;  // Refused: where the output's folder really lies
};

// Opens the folder of `output`, a file below `root`: the root by its path
// (made first with MakeOutputFolders when `create` is set), then each level
// below it relative to the one above, made when missing and `create` is
// set. Each level is checked against `inputs` as soon as it is open and
// before anything is made in it: one that is an input folder (mounted
// there), or that a link leads into the input tree, refuses the output.
// `pumpOne` (if any) handles one pending event per level.
RowFolder OpenRowFolder(const std::filesystem::path& root, const std::filesystem::path& output,
                        const InputTree& inputs, bool create, const std::function<void()>& pumpOne = {});

}  // namespace tarvel
