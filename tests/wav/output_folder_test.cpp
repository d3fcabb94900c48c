// Writing through an opened folder: the handle, not the path, decides
// where a file lands; finished files take their names with or without
// replacing what is there.
#include "wav/output_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "wav/part_file.h"

namespace tarvel {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;
using Bytes = std::vector<std::uint8_t>;

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

OutputFolder OpenOrFail(const fs::path& path) {
  std::error_code ec;
  OutputFolder folder = OutputFolder::Open(path, ec);
  EXPECT_FALSE(ec) << path << ": " << ec.message();
  return folder;
}

TEST(OutputFolder, ChildrenOpenWithoutLinksAndSayWhenOneWasFollowed) {
  TempDir dir;
  fs::create_directories(dir / "out" / "plain");
  fs::create_directories(dir / "elsewhere");
  std::error_code linked;
  fs::create_directory_symlink(dir / "elsewhere", dir / "out" / "link", linked);
  if (linked) GTEST_SKIP() << "no symbolic links here: " << linked.message();
  fs::create_directory_symlink(dir / "nothing", dir / "out" / "dangling");
  WriteFileBytes(dir / "out" / "file", Bytes(1, 'f'));
  const OutputFolder out = OpenOrFail(dir / "out");
  struct Case {
    const char* name;
    bool create;
    bool opens;
    bool throughLink;
  };
  const Case cases[] = {
      {"plain", false, true, false},   {"link", false, true, true},     {"missing", false, false, false},
      {"made", true, true, false},     {"dangling", true, false, false}, {"file", true, false, false},
  };
  for (const Case& c : cases) {
    std::error_code ec;
    const OutputFolder::Child child = out.OpenChild(c.name, c.create, ec);
    EXPECT_EQ(!ec, c.opens) << c.name;
    EXPECT_EQ(child.folder.IsOpen(), c.opens) << c.name;
    EXPECT_EQ(child.throughLink, c.throughLink) << c.name;
  }
  EXPECT_TRUE(fs::is_directory(dir / "out" / "made"));
  EXPECT_FALSE(fs::exists(dir / "nothing"));  // nothing is made through a link

  std::error_code ec;
  const OutputFolder::Child link = out.OpenChild("link", false, ec);
  EXPECT_EQ(link.folder.Identity(), IdentityOf(dir / "elsewhere"));
  // Its lineage is where it really lies, not the way it was reached.
  const auto lineage = link.folder.Lineage();
  ASSERT_GE(lineage.size(), 2u);
  EXPECT_EQ(lineage[1], IdentityOf(dir.path()));
  EXPECT_EQ(lineage.back(), IdentityOf(fs::absolute(dir.path()).root_path()));
  EXPECT_EQ(std::count(lineage.begin(), lineage.end(), *IdentityOf(dir / "out")), 0);
}

#ifdef _WIN32
// Windows refuses to move the opened folder (or one above it) away while
// its handle is held, so the path keeps leading to it until the file lands.
TEST(OutputFolder, TheOpenedFolderCannotBeMovedAwayWhileAFileIsWritten) {
  TempDir dir;
  fs::create_directories(dir / "parent" / "out");
  const OutputFolder out = OpenOrFail(dir / "parent" / "out");
  PartFile part;
  ASSERT_TRUE(part.Create(out, "a.wav"));
  std::error_code ec;
  fs::rename(dir / "parent" / "out", dir / "parent" / "moved", ec);
  EXPECT_TRUE(ec) << "the folder itself";
  fs::rename(dir / "parent", dir / "moved", ec);
  EXPECT_TRUE(ec) << "a folder above it";
  ASSERT_EQ(part.Write("new", 3), 3u);
  EXPECT_TRUE(part.Commit());
  EXPECT_EQ(ReadFileBytes(dir / "parent" / "out" / "a.wav"), Bytes({'n', 'e', 'w'}));
}
#else
// The folder is moved away and a link to another folder put in its place
// while the file is written: it still lands in the folder that was opened.
TEST(OutputFolder, FilesLandInTheOpenedFolderWhateverItsPathLeadsToLater) {
  TempDir dir;
  fs::create_directories(dir / "out");
  fs::create_directories(dir / "precious");
  WriteFileBytes(dir / "precious" / "a.wav", Bytes(5, 'p'));
  const OutputFolder out = OpenOrFail(dir / "out");
  for (const bool replace : {true, false}) {
    PartFile part;
    ASSERT_TRUE(part.Create(out, "a.wav"));
    fs::rename(dir / "out", dir / "moved");
    fs::create_directory_symlink(dir / "precious", dir / "out");
    ASSERT_EQ(part.Write("new", 3), 3u);
    if (replace) {
      EXPECT_TRUE(part.Commit());
    } else {
      EXPECT_EQ(part.CommitNew(), Placed::Done);
    }
    EXPECT_EQ(ReadFileBytes(dir / "moved" / "a.wav"), Bytes({'n', 'e', 'w'})) << replace;
    EXPECT_EQ(ReadFileBytes(dir / "precious" / "a.wav"), Bytes(5, 'p')) << replace;
    fs::remove(dir / "out");
    fs::remove(dir / "moved" / "a.wav");
    fs::rename(dir / "moved", dir / "out");
  }
}
#endif

// Without replacing, the first finished file keeps the name: a later one,
// or one finished after something else took the name, gives way.
TEST(PartFile, CommitWithoutReplacingKeepsWhatTookTheNameFirst) {
  TempDir dir;
  const OutputFolder folder = OpenOrFail(dir.path());
  PartFile first, second;
  ASSERT_TRUE(first.Create(folder, "a.wav"));
  ASSERT_TRUE(second.Create(folder, "a.wav"));
  ASSERT_EQ(first.Write("first", 5), 5u);
  ASSERT_EQ(second.Write("second", 6), 6u);
  EXPECT_EQ(second.CommitNew(), Placed::Done);
  EXPECT_EQ(first.CommitNew(), Placed::TargetExists);
  EXPECT_EQ(ReadFileBytes(dir / "a.wav"), Bytes({'s', 'e', 'c', 'o', 'n', 'd'}));
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"a.wav"});

  // A folder under the name is no output to keep: the save fails.
  fs::create_directory(dir / "b.wav");
  PartFile blocked;
  ASSERT_TRUE(blocked.Create(folder, "b.wav"));
  EXPECT_EQ(blocked.CommitNew(), Placed::Failed);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a.wav", "b.wav"}));
}

}  // namespace
}  // namespace tarvel
