#pragma once
// The folders of a run's input tree, known by identity: an output must
// never land among them, however the output folder is reached (a link in
// the output tree into the input folder, an input folder bind-mounted over
// an output folder), or the inputs would be replaced by their converted
// versions.

#include <filesystem>
#include <map>
#include <optional>

#include "filelist/file_row.h"
#include "wav/output_folder.h"

namespace tarvel {

class InputTree {
 public:
  // Every folder below the input folder (links followed where a scan
  // follows them: out of the tree), and the folder of every row's input.
  explicit InputTree(const FileList& list);

  // Where `folder` really lies when it is one of those folders, or, when
  // it was reached through a link, when it lies anywhere below one of
  // them; nothing otherwise.
  std::optional<std::filesystem::path> Holds(const OutputFolder& folder, bool throughLink) const;

 private:
  void Walk(const std::filesystem::path& root);

  std::map<FolderIdentity, std::filesystem::path> folders_;  // with their real paths
};

}  // namespace tarvel
