// The store's own temporary folders: new and private, gone with their
// owner, and collected after a crash only when their lock says so.
#include "wav/temp_folder.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#endif
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "support/test_support.h"
#include "wav/sample_store.h"

namespace tarvel {
namespace {
namespace fs = std::filesystem;
using testing::TempDir;

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void Touch(const fs::path& file) { std::ofstream(file) << "x"; }

#ifdef _WIN32
// Windows: no fork to crash a child with, no permission bits. The rule is
// the same: a folder whose lock file nobody holds goes, a held one stays
// (LockFileEx locks belong to a handle: this very process's count as held).
TEST(TempFolder, LeftoversWithAFreeLockAreCollectedHeldOnesKept) {
  TempDir dir;
  const std::string self = std::to_string(::getpid()), dead = std::to_string(testing::DeadPid());
  auto live = TempFolder::Make(dir.path(), "tarvel-", "live");
  ASSERT_TRUE(live);
  Touch(live->Path() / kTempRawFrames);
  const auto folder = [&](const std::string& name, bool lock) {
    fs::create_directories(dir / name);
    Touch(dir / name / kTempRawFrames);
    if (lock) Touch(dir / name / kTempFolderLock);
    return dir / name;
  };
  const fs::path reused = folder("tarvel-" + self + "-1", true);     // our id, nobody's lock
  const fs::path lockless = folder("tarvel-" + dead + "-2", false);  // no lock, process gone
  const fs::path being = folder("tarvel-" + self + "-3", false);     // no lock yet, process alive
  const fs::path other = folder("tarvel-batch-" + dead + "-0", true);
  EXPECT_EQ(CollectLeftoverTempFolders(dir.path(), "tarvel-"), 2);
  for (const fs::path& gone : {reused, lockless}) EXPECT_FALSE(fs::exists(gone)) << gone;
  for (const fs::path& stays : {being, other}) EXPECT_TRUE(fs::exists(stays / kTempRawFrames)) << stays;
  EXPECT_EQ(Names(live->Path()), (std::vector<std::string>{kTempFolderLock, kTempRawFrames}));
  live.reset();
  EXPECT_FALSE(fs::exists(dir / ("tarvel-" + self + "-live")));
}
#else

TEST(TempFolder, IsNewPrivateAndTakesOnlyTheStoresFilesWithIt) {
  TempDir dir;
  const std::string own = "tarvel-" + std::to_string(::getpid());
  auto first = TempFolder::MakeUnique(dir.path(), "tarvel-");
  auto second = TempFolder::MakeUnique(dir.path(), "tarvel-");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->Path(), second->Path());
  EXPECT_EQ(first->Path().filename().string().rfind(own + "-", 0), 0u);
  EXPECT_EQ(fs::status(first->Path()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(Names(first->Path()), std::vector<std::string>{kTempFolderLock});

  // A name that exists, or a link planted in its place, is never taken over.
  fs::create_directory(dir / (own + "-0"));
  fs::create_directory_symlink(dir / "elsewhere", dir / (own + "-1"));
  EXPECT_FALSE(TempFolder::Make(dir.path(), "tarvel-", "0"));
  EXPECT_FALSE(TempFolder::Make(dir.path(), "tarvel-", "1"));
  EXPECT_FALSE(fs::exists(dir / "elsewhere"));

  const fs::path kept = first->Path(), emptied = second->Path();
  Touch(kept / kTempRawFrames);
  Touch(kept / "notes.txt");
  Touch(emptied / kTempWorkingCopy);
  first.reset();
  second.reset();
  EXPECT_EQ(Names(kept), std::vector<std::string>{"notes.txt"});
  EXPECT_FALSE(fs::exists(emptied));
}

// A crashed owner's lock is free: its folder goes. A live owner's stays,
// whatever the name says; so do links, bad names and other programs'.
TEST(TempFolder, LeftoversOfDeadOwnersAreCollectedLiveOnesKept) {
  TempDir dir;
  const std::string self = std::to_string(::getpid()), dead = std::to_string(testing::DeadPid());
  const pid_t child = ::fork();
  if (child == 0) {  // crashes holding a folder with a store file in it
    auto folder = TempFolder::Make(dir.path(), "tarvel-", "c");
    if (folder) Touch(folder->Path() / kTempRawFrames);
    ::_exit(folder ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(status, 0);
  const fs::path crashed = dir / ("tarvel-" + std::to_string(child) + "-c");
  ASSERT_TRUE(fs::exists(crashed / kTempRawFrames));

  auto live = TempFolder::Make(dir.path(), "tarvel-", "live");
  ASSERT_TRUE(live);
  Touch(live->Path() / kTempRawFrames);
  const auto folder = [&](const std::string& name, bool lock) {
    fs::create_directories(dir / name);
    Touch(dir / name / kTempRawFrames);
    if (lock) Touch(dir / name / kTempFolderLock);
    return dir / name;
  };
  const fs::path reused = folder("tarvel-" + self + "-1", true);        // our id, nobody's lock
  const fs::path lockless = folder("tarvel-" + dead + "-2", false);     // no lock, process gone
  const fs::path being = folder("tarvel-" + self + "-3", false);        // no lock yet, process alive
  const fs::path shared = folder("tarvel-" + dead + "-4", true);
  Touch(shared / "notes.txt");
  const fs::path other = folder("tarvel-batch-" + dead + "-0", true);  // another prefix's
  const fs::path badTag = folder("tarvel-" + dead + "-X", true);
  fs::create_directory_symlink(folder("elsewhere", true), dir / ("tarvel-" + dead + "-5"));

  EXPECT_EQ(CollectLeftoverTempFolders(dir.path(), "tarvel-"), 3);
  for (const fs::path& gone : {crashed, reused, lockless}) EXPECT_FALSE(fs::exists(gone)) << gone;
  EXPECT_EQ(Names(shared), std::vector<std::string>{"notes.txt"});
  for (const fs::path& stays : {live->Path(), being, other, badTag, dir / "elsewhere"}) {
    EXPECT_TRUE(fs::exists(stays / kTempFolderLock) || fs::exists(stays / kTempRawFrames)) << stays;
  }
  EXPECT_EQ(Names(live->Path()), (std::vector<std::string>{kTempFolderLock, kTempRawFrames}));
}

#endif

}  // namespace
}  // namespace tarvel
