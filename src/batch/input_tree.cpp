#include "batch/input_tree.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "filelist/folder_scan.h"

namespace tarvel {
namespace fs = std::filesystem;

InputTree::InputTree(const FileList& list) {
  Walk(list.inputFolder);
  std::set<fs::path> seen;
  for (const FileRow& row : list.rows) {
    const fs::path folder = RowInputPath(list, row).parent_path();
    if (!seen.insert(folder).second) continue;
    std::error_code ec;
    const fs::path real = fs::canonical(folder, ec);
    if (const auto identity = IdentityOf(folder); identity && !ec) folders_.emplace(*identity, real);
  }
}

void InputTree::Walk(const fs::path& root) {
  std::error_code ec;
  const fs::path realRoot = fs::canonical(root, ec);
  const auto rootIdentity = IdentityOf(root);
  if (ec || !rootIdentity) return;
  const auto inRoot = [&](const fs::path& real) {
    return std::mismatch(realRoot.begin(), realRoot.end(), real.begin(), real.end()).first == realRoot.end();
  };
  folders_.emplace(*rootIdentity, realRoot);
  std::vector<fs::path> pending{realRoot};
  while (!pending.empty()) {
    const fs::path folder = std::move(pending.back());
    pending.pop_back();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code typeError;
      if (!it->is_directory(typeError)) continue;
      fs::path real = it->path();
      if (it->is_symlink(typeError)) {
        real = fs::canonical(it->path(), typeError);
        if (typeError || inRoot(real)) continue;  // a link within the tree adds no folder
      }
      const auto identity = IdentityOf(real);
      if (identity && folders_.emplace(*identity, real).second) pending.push_back(std::move(real));
    }
    ec.clear();  // an unreadable folder hides only its own subfolders
  }
}

std::optional<fs::path> InputTree::Holds(const OutputFolder& folder, bool throughLink) const {
  if (const auto it = folders_.find(folder.Identity()); it != folders_.end()) return it->second;
  if (!throughLink) return std::nullopt;
  // A link may lead anywhere, also below an input folder the walk did not
  // see (made since); the folders above the one it led to tell.
  for (const FolderIdentity& above : folder.Lineage()) {
    if (folders_.contains(above)) {
      std::error_code ec;
      return fs::weakly_canonical(folder.Path(), ec);
    }
  }
  return std::nullopt;
}

}  // namespace tarvel
