// The list operations through the window: sorting keeps the selection on
// its rows, and sorting and deleting wait while a run is active.

#include <gtest/gtest.h>

#include "layer_window.h"

namespace tarvel::testing {
namespace {

namespace fs = std::filesystem;

class ListOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    // Created out of name order, so the sorted names the tests first assert cannot come from
    // creation order.
    for (const char* name : {"b.wav", "c.wav", "a.wav"}) WriteMusic(dir_ / ("in/" + std::string(name)), 0.1, 0);
    fs::create_directories(dir_ / "out");
    w_.Start(WithFolders(dir_ / "in", dir_ / "out"));
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const FileRow& row : w_.window.Rows().rows) names.push_back(row.cells[kColName]);
    return names;
  }

  TempDir dir_;
  LayerWindow w_;
};

TEST_F(ListOperations, AHeaderClickSortsAndTheSelectionFollowsItsRow) {
  ASSERT_EQ(Names(), (std::vector<std::string>{"a.wav", "b.wav", "c.wav"}));
  w_.face.selected = {0};  // a.wav
  w_.window.OnHeaderClicked(kColName);  // the first click flips to descending
  EXPECT_EQ(Names(), (std::vector<std::string>{"c.wav", "b.wav", "a.wav"}));
  // Descending order moves a.wav from row 0 to row 2, so the selected index must change for the
  // selection to stay on the same file.
  EXPECT_EQ(w_.face.selected, std::set<int>{2});
  EXPECT_EQ(w_.face.busyShown.back(), "ソート中");
  EXPECT_FALSE(w_.face.busy);
}

TEST_F(ListOperations, SortAndDeleteWaitWhileARunIsActive) {
  // Setting the flag by hand blocks both operations without starting a conversion.
  w_.window.Jobs().batchActive = true;
  w_.face.selected = {1};
  w_.window.OnHeaderClicked(kColName);
  w_.window.OnDeleteKey();
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.wav", "b.wav", "c.wav"}));
  w_.window.Jobs().batchActive = false;
  // Row 1 is still selected from before the refused calls, so this same key press now removes
  // b.wav and leaves the other two in order.
  w_.window.OnDeleteKey();
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.wav", "c.wav"}));
  EXPECT_EQ(w_.face.busyShown.back(), "削除中");
}

TEST_F(ListOperations, ShuffleKeepsEveryRow) {
  w_.window.OnClicked(kIdShuffle);
  std::vector<std::string> names = Names();
  // The shuffled order is unpredictable, so sorting first checks only that no name was lost or
  // duplicated; an unchanged order passes too.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.wav", "b.wav", "c.wav"}));
  EXPECT_EQ(w_.face.busyShown.back(), "シャッフル中");
}

}  // namespace
}  // namespace tarvel::testing
