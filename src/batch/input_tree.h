#pragma once
// The real folders of a run's inputs, links resolved: an output must never
// land among them, however the output folder is spelled or linked (a
// subfolder of the output that is a link into the input folder would
// otherwise have the inputs replaced by their converted versions).

#include <filesystem>
#include <optional>
#include <set>

#include "filelist/file_row.h"

namespace tarvel {

class InputTree {
 public:
  // The input folder's real tree, and the real folder of every row's input
  // (a followed link may lead out of that tree).
  explicit InputTree(const FileList& list);

  // The real folder `outputFolder` resolves to, when it lies in the input
  // tree or holds inputs; nothing otherwise. Folders that do not exist yet
  // are resolved through the deepest one that does.
  std::optional<std::filesystem::path> Holds(const std::filesystem::path& outputFolder) const;

 private:
  std::filesystem::path root_;
  std::set<std::filesystem::path> folders_;
};

}  // namespace tarvel
