#include "batch/input_tree.h"

#include <algorithm>

#include "filelist/folder_scan.h"

namespace tarvel {
namespace fs = std::filesystem;

InputTree::InputTree(const FileList& list) {
  std::error_code ec;
  root_ = fs::canonical(list.inputFolder, ec);
  std::set<fs::path> seen;
  for (const FileRow& row : list.rows) {
    const fs::path folder = RowInputPath(list, row).parent_path();
    if (!seen.insert(folder).second) continue;
    if (const fs::path real = fs::canonical(folder, ec); !ec) folders_.insert(real);
  }
}

std::optional<fs::path> InputTree::Holds(const fs::path& outputFolder) const {
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(outputFolder, ec);
  if (ec || real.empty()) return std::nullopt;
  const bool inRoot =
      !root_.empty() && std::mismatch(root_.begin(), root_.end(), real.begin(), real.end()).first == root_.end();
  if (inRoot || folders_.contains(real)) return real;
  return std::nullopt;
}

}  // namespace tarvel
