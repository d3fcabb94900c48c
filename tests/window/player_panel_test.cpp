// The player panel's sequences over a silent output: what plays after
// what, what the window shows meanwhile, the media keys and the boxes.

#include <gtest/gtest.h>

#include <cmath>

#include "layer_window.h"

namespace tarvel::testing {
namespace {

namespace fs = std::filesystem;

class PlayerPanelTest : public ::testing::Test {
 protected:
  PlayerPanelTest() { fs::create_directories(dir_ / "out"); }
  // Plays from the stored boxes: input, output, converted only.
  void Start(std::int8_t inFolder, std::int8_t outFolder, std::int8_t converted) {
    Settings s = WithFolders(dir_ / "in", dir_ / "out");
    s.infolderPlay = inFolder;
    s.outfolderPlay = outFolder;
    s.convPlay = converted;
    w_.Start(s);
  }
  fs::path In(const char* name) const { return dir_ / "in" / name; }
  fs::path Out(const char* name) const { return dir_ / "out" / name; }
  Transport& Player() { return w_.window.Player(); }

  TempDir dir_;
  LayerWindow w_;
};

TEST_F(PlayerPanelTest, BothFoldersPlayInputThenOutputAndRestAfterTheLast) {
  WriteMusic(In("a.wav"), 0.1, 0);
  WriteMusic(In("b.wav"), 0.1, 1);
  WriteMusic(Out("a.wav"), 0.1, 0);
  Start(1, 1, 0);
  ASSERT_TRUE(w_.face.Enabled(kIdPlay));
  w_.window.OnClicked(kIdPlay);
  for (int i = 0; i < 3; ++i) {
    w_.audio.PlayedToEnd();
    w_.face.Drain();
  }
  EXPECT_EQ(w_.audio.opened, (std::vector<fs::path>{In("a.wav"), Out("a.wav"), In("b.wav")}));
  EXPECT_FALSE(Player().IsPlaying());
  EXPECT_EQ(w_.Status(kIdPlayerState), "");
  EXPECT_EQ(w_.Status(kIdPlayerText), "b.wav");
  // The queue ran out at a file's end: continuous playback stays on, and
  // with it the list's order and the source are held.
  EXPECT_TRUE(Player().ContinuousPlay());
  EXPECT_FALSE(w_.face.Enabled(kIdShuffle));
  EXPECT_FALSE(w_.face.Enabled(kIdInFolderPlay));
  EXPECT_TRUE(w_.face.Enabled(kIdPlay));
  w_.window.OnClicked(kIdPlayStop);
  EXPECT_TRUE(w_.face.Enabled(kIdShuffle));
}

TEST_F(PlayerPanelTest, TheWindowShowsWhatPlaysAndTheBlinkingRow) {
  WriteMusic(In("a.wav"), 0.1, 0);
  Start(1, 0, 0);
  w_.window.OnClicked(kIdPlay);
  EXPECT_TRUE(Player().IsPlaying());
  EXPECT_EQ(w_.face.texts.at(kIdPlayerState), "再生中");
  EXPECT_EQ(w_.face.texts.at(kIdPlayerText), "a.wav");
  EXPECT_EQ(w_.face.selected, std::set<int>{0});
  EXPECT_EQ(w_.face.current, 0);
  EXPECT_TRUE(w_.face.Enabled(kIdPlayPosition));
  EXPECT_FALSE(w_.face.Enabled(kIdPlay));

  const FileRow& row = w_.window.Rows().rows[0];
  w_.window.OnTimer(TimerId::kBlink);
  EXPECT_EQ(row.inputImage, int(kImagePlayB));
  w_.window.OnTimer(TimerId::kBlink);
  EXPECT_EQ(row.inputImage, int(kImagePlayA));
  w_.audio.positionMs = 30000;  // half of the silent output's minute
  w_.window.OnTimer(TimerId::kProgress);
  EXPECT_EQ(w_.face.values.at(kIdPlayPosition), 150);

  w_.window.OnClicked(kIdPlayStop);
  EXPECT_FALSE(Player().IsPlaying());
  EXPECT_EQ(w_.face.texts.at(kIdPlayerState), "");
  EXPECT_EQ(w_.face.values.at(kIdPlayPosition), 0);
  EXPECT_EQ(row.inputImage, int(kImageRest));
  EXPECT_TRUE(w_.face.selected.empty());
}

TEST_F(PlayerPanelTest, TheSliderSeeksWhereItWasLetGo) {
  WriteMusic(In("a.wav"), 0.1, 0);
  Start(1, 0, 0);
  w_.window.OnClicked(kIdPlay);
  w_.window.OnSliderMoved(200);
  w_.window.OnSliderReleased();
  EXPECT_EQ(w_.audio.opened, (std::vector<fs::path>{In("a.wav"), In("a.wav")}));
  EXPECT_EQ(w_.audio.positionMs, 40000u);
  EXPECT_TRUE(Player().IsPlaying());
}

TEST_F(PlayerPanelTest, MediaKeysReachTheTransportWhileItsButtonsAreOff) {
  WriteMusic(In("a.wav"), 0.1, 0);
  WriteMusic(In("b.wav"), 0.1, 1);
  Start(1, 0, 0);
  ASSERT_FALSE(w_.face.Enabled(kIdPlayBack));
  w_.window.OnMediaKey(MediaKey::kPrevious);  // on the first file: replays it
  EXPECT_EQ(w_.audio.opened, (std::vector<fs::path>{In("a.wav")}));
  w_.window.OnMediaKey(MediaKey::kNext);
  EXPECT_EQ(w_.audio.opened.back(), In("b.wav"));
  w_.window.OnMediaKey(MediaKey::kStop);
  EXPECT_FALSE(Player().IsPlaying());
  EXPECT_FALSE(w_.face.Enabled(kIdPlaySkip));
  w_.window.OnMediaKey(MediaKey::kNext);  // on the last file: the queue ends
  EXPECT_EQ(w_.audio.opened.size(), 2u);
  EXPECT_TRUE(w_.face.Enabled(kIdPlay));

  // While a transport handler runs, keys are passed over.
  Player().Queue().transportBusy = true;
  w_.window.OnMediaKey(MediaKey::kPrevious);
  Player().Queue().transportBusy = false;
  EXPECT_EQ(w_.audio.opened.size(), 2u);
}

TEST_F(PlayerPanelTest, ADoubleClickNeedsAPlayableSource) {
  WriteMusic(In("a.wav"), 0.1, 0);
  WriteMusic(Out("a.wav"), 0.1, 0);
  Start(0, 1, 1);  // converted outputs only: nothing converted yet
  w_.face.selected = {0};
  w_.window.OnRowDoubleClicked();
  EXPECT_TRUE(w_.audio.opened.empty());

  w_.window.OnClicked(kIdInFolderPlay);   // input on
  w_.window.OnClicked(kIdOutFolderPlay);  // output off, and with it "converted only"
  EXPECT_TRUE(w_.face.Checked(kIdInFolderPlay));
  EXPECT_FALSE(w_.face.Checked(kIdConvPlay));
  EXPECT_EQ(w_.window.CurrentSettings().convPlay, 0);
  w_.face.selected = {0};
  w_.window.OnRowDoubleClicked();
  EXPECT_EQ(w_.audio.opened, (std::vector<fs::path>{In("a.wav")}));
  EXPECT_TRUE(w_.face.Enabled(kIdFileList));
}

TEST_F(PlayerPanelTest, MatchPlayScalesAConvertedRowsInput) {
  WriteMusic(In("a.wav"), 0.1, 0);
  Start(1, 0, 0);
  w_.window.List().rows[0].cells[kColInputDb] = "80.0";
  w_.window.List().rows[0].cells[kColOutputDb] = "86.0";
  w_.window.OnClicked(kIdMatchPlayItem);
  w_.window.OnClicked(kIdPlay);
  ASSERT_EQ(w_.audio.gains.size(), 1u);
  ASSERT_TRUE(w_.audio.gains[0].has_value());
  EXPECT_NEAR(*w_.audio.gains[0], std::pow(10.0, 6.0 / 20), 1e-9);
}

}  // namespace
}  // namespace tarvel::testing
