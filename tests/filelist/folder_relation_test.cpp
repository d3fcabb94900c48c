/*
 * Checks, on real folders and a link in a temporary directory, that two paths are judged to be the
 * same folder or nested once links are resolved, and that cleaning a folder's path drops a
 * trailing separator and dot parts but leaves a root whole.
 */
#include "filelist/folder_relation.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tarvel {
namespace {
namespace fs = std::filesystem;

TEST(FolderRelation, SameAndNestedFoldersAfterResolvingLinks) {
  if (const char* why = testing::NoLinksHere()) GTEST_SKIP() << why;
  testing::TempDir dir;
  fs::create_directories(dir / "in" / "album");
  fs::create_directories(dir / "out");
  fs::create_directory_symlink(dir / "in", dir / "link");
  const fs::path in = dir / "in";
  struct Case {
    fs::path a, b;
    bool same, nested;
  };
  const Case cases[] = {
      {in, in / "." / "", true, true},
      {in, dir / "link", true, true},
      {in, dir / "out", false, false},
      {in, in / "album", false, true},
      {in / "album", in, false, true},
      {in, dir / "link" / "new" / "out", false, true},   // not made yet, inside through the link
      {dir / "link" / "album", in, false, true},
      {dir / "in2", in, false, false},                   // a shared prefix of the name is not nesting
      {in, dir / "inside", false, false},
  };
  // Sameness is asked one way and nesting both ways, since a pair counts as nested whichever path
  // is the outer one. A folder also counts as nested with itself, as the first two rows expect.
  for (const Case& c : cases) {
    EXPECT_EQ(SameFolder(c.a, c.b), c.same) << c.a << " " << c.b;
    EXPECT_EQ(NestedFolders(c.a, c.b), c.nested) << c.a << " " << c.b;
    EXPECT_EQ(NestedFolders(c.b, c.a), c.nested) << c.b << " " << c.a;
  }
}

TEST(FolderRelation, CleanFolderDropsTheTrailingSeparatorButNotTheRoot) {
#ifdef _WIN32
  EXPECT_EQ(CleanFolder("C:\\a\\b\\"), fs::path("C:\\a\\b"));
  EXPECT_EQ(CleanFolder("C:/a/./b/../c"), fs::path("C:\\a\\c"));
  EXPECT_EQ(CleanFolder("C:\\"), fs::path("C:\\"));
#else
  EXPECT_EQ(CleanFolder("/a/b/"), fs::path("/a/b"));
  EXPECT_EQ(CleanFolder("/a/./b/../c"), fs::path("/a/c"));
  EXPECT_EQ(CleanFolder("/"), fs::path("/"));
#endif
  // A relative path comes back absolute.
  EXPECT_TRUE(CleanFolder("rel").is_absolute());
}

}  // namespace
}  // namespace tarvel
