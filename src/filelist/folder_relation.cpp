/*
 * Compares folders by file system identity first and by resolved path second, so that spelling,
 * links and missing folders are all handled.
 */
#include "filelist/folder_relation.h"

#include <algorithm>
#include <system_error>

#include "platform/folders.h"

namespace tarvel {
namespace fs = std::filesystem;

namespace {

// The real folder: links resolved as far as the folder exists.
fs::path Resolved(const fs::path& folder) {
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(CleanFolder(folder), ec);
  if (ec) resolved = CleanFolder(folder);
  return CleanFolder(resolved);
}

// Compares whole path components, so /a/input does not count as inside /a/in.
bool Inside(const fs::path& inner, const fs::path& outer) {
  return std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end()).first == outer.end();
}

}  // namespace

fs::path CleanFolder(const fs::path& folder) {
  std::error_code ec;
  fs::path clean = platform::AbsolutePath(folder, ec).lexically_normal();
  // A trailing separator leaves an empty filename, which parent_path drops; a root has no relative
  // part and stays.
  if (clean.has_relative_path() && !clean.has_filename()) clean = clean.parent_path();
  return clean;
}

bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  // An error, as for a missing folder, yields false and falls through to the path comparison.
  if (fs::equivalent(a, b, ec)) return true;
  return Resolved(a) == Resolved(b);
}

bool NestedFolders(const fs::path& a, const fs::path& b) {
  if (SameFolder(a, b)) return true;
  const fs::path ra = Resolved(a), rb = Resolved(b);
  return Inside(ra, rb) || Inside(rb, ra);
}

}  // namespace tarvel
