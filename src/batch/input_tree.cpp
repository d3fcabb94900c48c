/*
 * Maps the identity of the input folder, of the folders under it and of each row's own folder to a
 * real path, then tells whether an opened output folder is one of them. The constructor fills the
 * map once and Holds only reads it. Matching by identity makes two spellings of one folder compare
 * equal.
 */
#include "batch/input_tree.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "filelist/folder_scan.h"
#include "platform/folders.h"

namespace tarvel {
namespace fs = std::filesystem;

InputTree::InputTree(const FileList& list) {
  Walk(list.inputFolder);
  std::set<fs::path> seen;
  for (const FileRow& row : list.rows) {
    const fs::path folder = RowInputPath(list, row).parent_path();
    if (!seen.insert(folder).second) continue;
    std::error_code ec;
    const fs::path real = platform::RealPath(folder, ec);
    // A folder that cannot be resolved or identified is left out without an error; one the walk
    // already found keeps its entry, as emplace does not replace.
    if (const auto identity = IdentityOf(folder); identity && !ec) folders_.emplace(*identity, real);
  }
}

void InputTree::Walk(const fs::path& root) {
  std::error_code ec;
  const fs::path realRoot = platform::RealPath(root, ec);
  const auto rootIdentity = IdentityOf(root);
  if (ec || !rootIdentity) return;
  const auto inRoot = [&](const fs::path& real) {
    // Compares whole path elements, not characters: with the root /a/in, /a/in/x is inside and
    // /a/input is not.
    return std::mismatch(realRoot.begin(), realRoot.end(), real.begin(), real.end()).first == realRoot.end();
  };
  folders_.emplace(*rootIdentity, realRoot);
  std::vector<fs::path> pending{realRoot};
  while (!pending.empty()) {
    const fs::path folder = std::move(pending.back());
    pending.pop_back();
    // An unreadable folder hides only its own subfolders.
    for (const platform::FolderEntry& entry : platform::ListFolder(folder, ec)) {
      if (entry.facts.type != fs::file_type::directory) continue;
      fs::path real = folder / entry.name;
      if (entry.isLink) {
        std::error_code typeError;
        real = platform::RealPath(real, typeError);
        if (typeError || inRoot(real)) continue;  // a link within the tree adds no folder
      }
      const auto identity = IdentityOf(real);
      // Only a folder with a new identity is queued, so links leading in a circle end the walk
      // instead of repeating it.
      if (identity && folders_.emplace(*identity, real).second) pending.push_back(std::move(real));
    }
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
      const fs::path real = platform::RealPath(folder.Path(), ec);
      return ec ? folder.Path() : real;
    }
  }
  return std::nullopt;
}

}  // namespace tarvel
