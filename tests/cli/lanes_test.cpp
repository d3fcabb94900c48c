#include "cli/lanes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <numeric>

#include "support/test_support.h"

namespace tarvel::cli {
namespace {
namespace fs = std::filesystem;

// Another user of a shared temp folder cannot make a run fail, or steer
// its files, by taking the names first.
TEST(Lanes, TemporaryFoldersCannotBeForeseenAndPlantedOnesAreNeverUsed) {
  if (const char* why = testing::NoLinksHere()) GTEST_SKIP() << why;
  testing::TempDir dir;
  const std::string own = kTempFolderPrefix + std::to_string(::getpid()) + "-";
  fs::create_directory(dir / (own + "0"));
  fs::create_directory_symlink(dir / "elsewhere", dir / (own + "1"));
  PartFileRegistry partFiles;
  Lanes lanes;
  ASSERT_TRUE(lanes.Make(dir.path(), 3, 1000003, partFiles));
  const auto folders = lanes.Folders();
  ASSERT_EQ(folders.size(), 3u);
  for (const fs::path& folder : folders) {
    EXPECT_EQ(folder.filename().string().rfind(own, 0), 0u) << folder;
    EXPECT_GT(folder.filename().string().size(), own.size() + 4) << folder;  // more than a count
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder))) << folder;
  }
  EXPECT_TRUE(fs::is_empty(dir / (own + "0")));
  EXPECT_FALSE(fs::exists(dir / "elsewhere"));

  // The lanes share the memory limit out whole.
  const auto raw = lanes.Raw();
  EXPECT_EQ(std::accumulate(raw.begin(), raw.end(), std::uint64_t{0},
                            [](std::uint64_t sum, const ConversionLane* lane) {
                              return sum + lane->store.Settings().memoryBudget;
                            }),
            1000003u);
}

}  // namespace
}  // namespace tarvel::cli
