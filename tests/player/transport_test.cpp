// The transport over a fake output and a fake window: continuous playback,
// files that cannot be played, notifications that arrive inside handlers
// or after a stop, the slider, the timers, the double click, the level
// match and what the batch run calls.

#include <gtest/gtest.h>

#include <cmath>

#include "player/transport.h"
#include "player_fakes.h"

namespace tarvel {
namespace {

using testing::FakeOutput;
using testing::FakeWindow;

// Sets up the whole chain for each test. The output queues its end-of-play notification in the
// window, and the transport hears of it when the window handles its messages, so a test decides
// when a notification arrives.
class TransportTest : public ::testing::Test {
 protected:
  // The members build on one another in this order: the output takes the window, the device takes
  // the output, and the transport takes all the rest. The output's callback names the transport
  // before it is constructed, so it must not run until the fixture is complete.
  FileList list;
  JobState jobs;
  FakeWindow window;
  FakeOutput output{window, [this] { transport.OnMciNotify(); }};
  PlaybackDevice device{output};
  Transport transport{list, jobs, device, window};

  // One row per entry: whether it has an output file, and its result.
  void MakeRows(int count, std::vector<int> withOutput = {}, std::vector<int> ok = {}) {
    // The folders and the generated names must agree with In() and Out(), which build the expected
    // paths.
    list.inputFolder = "/in";
    list.outputFolder = "/out";
    for (int i = 0; i < count; ++i) {
      FileRow row;
      row.cells[kColName] = "f" + std::to_string(i) + ".wav";
      list.rows.push_back(row);
    }
    // The indices are not checked, so those in withOutput and ok must be below count.
    for (int i : withOutput) list.rows[i].cells[kColOutputTime] = "2024/05/01 10:00";
    for (int i : ok) list.rows[i].cells[kColResult] = "OK";
  }
  void UseSource(PlayChoice choice) {
    transport.SelectPlaySource(choice);
    transport.ResetQueue(true);
  }
  static std::string In(int row) { return "/in/f" + std::to_string(row) + ".wav"; }
  static std::string Out(int row) { return "/out/f" + std::to_string(row) + ".wav"; }
  // The open file plays to its end and the window handles what follows.
  void FileEnds() {
    // EndOfFile only queues the notification; the queue moves on when Drain handles it. Tests that
    // need the moment in between call EndOfFile alone.
    output.EndOfFile();
    window.Drain();
  }
};

// The fields are input, output and converted-only, in that order. The three choices play the
// inputs, each input followed by its output, and the outputs of converted rows.
const PlayChoice kInputBoxes{1, 0, 0};
const PlayChoice kPairBoxes{1, 1, 0};
const PlayChoice kConvertedBoxes{0, 1, 1};

TEST_F(TransportTest, PlaysAllPairsOneAfterAnotherAndRestsWhenTheQueueRunsOut) {
  MakeRows(2, {0});
  UseSource(kPairBoxes);
  transport.OnBnClickedPlay();
  EXPECT_EQ(output.opened, (std::vector<std::string>{In(0)}));
  EXPECT_TRUE(transport.IsPlaying());
  EXPECT_EQ(window.shownState, kPlayingText);
  EXPECT_EQ(window.shownText, "f0.wav");
  EXPECT_EQ(window.selected, (std::set<int>{0}));
  EXPECT_TRUE(window.controls.slider);
  EXPECT_FALSE(window.controls.play);
  EXPECT_FALSE(window.controls.shuffle);
  EXPECT_FALSE(window.controls.inFolderBox);

  // The first end moves from the input of row 0 to its output, the second to the input of row 1.
  // Row 1 has no output file, so the third end finds nothing left.
  FileEnds();
  FileEnds();
  FileEnds();
  EXPECT_EQ(output.opened, (std::vector<std::string>{In(0), Out(0), In(1)}));
  EXPECT_FALSE(transport.IsPlaying());
  EXPECT_EQ(window.shownState, "");
  EXPECT_EQ(window.shownText, "f1.wav");  // the last name stays
  EXPECT_TRUE(window.selected.empty());
  // The queue ran out at the end of a file: continuous playback stays on
  // until the stop button, so the folders and the boxes stay locked.
  EXPECT_TRUE(transport.ContinuousPlay());
  EXPECT_FALSE(window.controls.inputFolder);
  EXPECT_FALSE(window.controls.convBox);
  EXPECT_TRUE(window.controls.play);
  transport.OnBnClickedPlaystop();
  EXPECT_FALSE(transport.ContinuousPlay());
  EXPECT_TRUE(window.controls.inputFolder);
  EXPECT_TRUE(window.controls.convBox);
}

TEST_F(TransportTest, FilesThatCannotBePlayedArePassedOverSilently) {
  MakeRows(4);
  UseSource(kInputBoxes);
  // The two failures happen at different steps: row 0 fails when it is opened, row 1 opens but
  // fails when play starts. Both count in output.opened, which records attempts.
  output.unopenable = {In(0)};
  output.unplayable = {In(1)};
  transport.OnBnClickedPlay();
  EXPECT_EQ(output.opened, (std::vector<std::string>{In(0), In(1), In(2)}));
  EXPECT_EQ(transport.Queue().playRow, 2);
  EXPECT_TRUE(transport.IsPlaying());
}

TEST_F(TransportTest, WithoutASoundDeviceTheQueueRunsThroughAndStops) {
  MakeRows(3);
  UseSource(kInputBoxes);
  output.unopenable = {In(0), In(1), In(2)};
  transport.OnBnClickedPlay();
  EXPECT_EQ(output.opened.size(), 3u);
  EXPECT_FALSE(transport.IsPlaying());
  // Unlike a queue that runs out at the end of a file, one that runs out inside the play loop
  // turns continuous playback off, which also unlocks the folders below.
  EXPECT_FALSE(transport.ContinuousPlay());  // the play loop ran out
  EXPECT_EQ(transport.Queue().playRow, 2);
  // No play ever began, so there is no notification that could arrive late.
  EXPECT_EQ(output.posted, 0);
  EXPECT_TRUE(window.controls.play);
  EXPECT_TRUE(window.controls.inputFolder);
}

TEST_F(TransportTest, StopConsumesAnEndOfPlayAlreadyQueued) {
  MakeRows(3);
  UseSource(kInputBoxes);
  transport.OnBnClickedPlay();
  output.EndOfFile();  // queued, not yet handled
  ASSERT_EQ(window.pending.size(), 1u);
  transport.OnBnClickedPlaystop();
  // The stop has to take the queued notification out. Left there, the Drain below would treat it
  // as the end of a file and move on to row 1.
  EXPECT_TRUE(window.pending.empty());
  window.Drain();
  EXPECT_EQ(output.opened, (std::vector<std::string>{In(0)}));
  EXPECT_EQ(transport.Queue().playRow, 0);
  EXPECT_FALSE(transport.IsPlaying());
  // The one notification is from EndOfFile; stopping a file that had already ended posts no second
  // one.
  EXPECT_EQ(output.posted, 1);

  // Skip with the end queued moves on exactly once.
  transport.OnBnClickedPlay();
  output.EndOfFile();
  transport.OnBnClickedPlaySkip();
  window.Drain();
  // Play repeats row 0 because the stop left the queue there, and the skip goes to row 1. A
  // notification that survived the skip would have opened row 2 as well.
  EXPECT_EQ(output.opened, (std::vector<std::string>{In(0), In(0), In(1)}));
  EXPECT_TRUE(transport.IsPlaying());
}

TEST_F(TransportTest, AStoppedPlaysNotificationIsConsumedByTheStop) {
  MakeRows(3);
  UseSource(kInputBoxes);
  transport.OnBnClickedPlay();
  transport.OnBnClickedPlaySkip();
  EXPECT_EQ(output.posted, 1);  // the stop's own notification
  EXPECT_TRUE(window.pending.empty());
  EXPECT_EQ(output.opened, (std::vector<std::string>{In(0), In(1)}));
}

// Row 1 is never opened. After row 0 fails, the notification moves the queue by one and the play
// loop by one more, so the next attempt is row 2; that fails too, and row 3 plays.
TEST_F(TransportTest, AnEndOfPlayInsideAHandlerStartsNoSecondPlayLoop) {
  MakeRows(4);
  UseSource(kInputBoxes);
  output.unopenable = {In(0), In(2)};
  // Handled while the play loop pumps after a file failed: the notification
  // moves the queue on, but its play request, like the click, meets the
  // busy transport.
  window.Post([this] { transport.OnMciNotify(); });
  window.Post([this] { transport.OnBnClickedPlay(); });
  transport.OnBnClickedPlay();
  EXPECT_TRUE(window.pending.empty());
  EXPECT_EQ(output.opened, (std::vector<std::string>{In(0), In(2), In(3)}));
  EXPECT_EQ(transport.Queue().playRow, 3);
  EXPECT_TRUE(transport.IsPlaying());
  EXPECT_FALSE(transport.TransportBusy());
}

TEST_F(TransportTest, NextOnTheLastPositionEndsAndPlayReplaysIt) {
  MakeRows(2);
  UseSource(kInputBoxes);
  // Puts the queue on its last row without playing anything, so the skip has no file to stop and
  // no row to go to.
  transport.Queue().playRow = 1;
  transport.OnBnClickedPlaySkip();
  EXPECT_TRUE(output.opened.empty());
  EXPECT_EQ(transport.Queue().playRow, 1);
  EXPECT_TRUE(window.controls.play);
  EXPECT_FALSE(window.controls.skip);
  transport.OnBnClickedPlay();
  // Running off the end left the position on row 1, so play starts there and does not go back to
  // row 0.
  EXPECT_EQ(output.opened, (std::vector<std::string>{In(1)}));
}

TEST_F(TransportTest, PreviousOnTheFirstPositionReplaysIt) {
  MakeRows(2);
  UseSource(kInputBoxes);
  transport.OnBnClickedPlay();
  transport.OnBnClickedPlayBack();
  EXPECT_EQ(output.opened, (std::vector<std::string>{In(0), In(0)}));
  EXPECT_TRUE(transport.IsPlaying());
}

TEST_F(TransportTest, StopClearsTheBlinkingImageAndTheSlider) {
  MakeRows(2, {0});
  UseSource(kPairBoxes);
  transport.OnBnClickedPlay();
  // The fake file is 200000 ms long and the slider runs to 300, so 100000 ms gives 100000 * 300 /
  // 200000 = 150.
  output.positionMs = 100000;
  transport.OnProgressTimer();
  EXPECT_EQ(window.slider, 150);
  transport.OnBlinkTimer();
  EXPECT_EQ(list.rows[0].inputImage, kImagePlayB);
  transport.OnBlinkTimer();
  EXPECT_EQ(list.rows[0].inputImage, kImagePlayA);
  // Just the cell of the side that is playing blinks; the output side rests while the input plays.
  EXPECT_EQ(list.rows[0].outputImage, kImageRest);
  transport.OnBnClickedPlaystop();
  EXPECT_EQ(list.rows[0].inputImage, kImageRest);
  EXPECT_EQ(window.slider, 0);
  EXPECT_FALSE(transport.Queue().playMarkShown);

  FileEnds();  // nothing: the stop consumed it
  // The stop kept the position, so this replays the input of row 0, and the end that follows leads
  // to its output.
  transport.OnBnClickedPlay();
  FileEnds();  // now the output side of row 0 plays and blinks in its output-time cell
  transport.OnBlinkTimer();
  EXPECT_EQ(list.rows[0].outputImage, kImagePlayB);
  EXPECT_EQ(list.rows[0].inputImage, kImageRest);
}

TEST_F(TransportTest, TheConvertingRowBlinksWhileABatchRuns) {
  MakeRows(3);
  transport.SetConvertRow(1);
  jobs.batchActive = true;
  transport.OnBlinkTimer();
  EXPECT_EQ(list.rows[1].nameImage, kImageConvertB);
  transport.OnBlinkTimer();
  EXPECT_EQ(list.rows[1].nameImage, kImageConvertA);
  jobs.batchActive = false;
  // Clearing batchActive paints nothing by itself; the next tick of the blink timer puts the row's
  // image back to rest.
  transport.OnBlinkTimer();
  EXPECT_EQ(list.rows[1].nameImage, kImageRest);
  EXPECT_FALSE(transport.Queue().convertMarkShown);
  transport.SetConvertRow(7);  // beyond the list: nothing to paint, nothing breaks
  jobs.batchActive = true;
  transport.OnBlinkTimer();
  // The mark still toggles for row 7 of a three-row list; just the painting is left out.
  EXPECT_TRUE(transport.Queue().convertMarkShown);
}

TEST_F(TransportTest, ReleasingTheSliderRestartsTheRowAtItsPosition) {
  MakeRows(2);
  UseSource(kInputBoxes);
  transport.OnBnClickedPlay();
  transport.OnSliderScroll(150);
  // This position would put the slider at 30 if it were following the play.
  output.positionMs = 20000;
  transport.OnProgressTimer();
  EXPECT_EQ(window.slider, 0);  // held: the slider does not follow the play
  // Stands for the thumb the user has dragged; the fake does not move it on OnSliderScroll.
  window.slider = 150;
  transport.OnSliderReleased();
  EXPECT_TRUE(window.sliderDisabledByRelease);
  EXPECT_EQ(window.slider, 150);  // the stop left it where it was let go
  EXPECT_EQ(output.opened, (std::vector<std::string>{In(0), In(0)}));
  // The second start is the seek: 150 * 200000 / 300 = 100000 ms.
  EXPECT_EQ(output.startedAt, (std::vector<std::uint32_t>{0, 100000}));
  EXPECT_FALSE(transport.Queue().sliderDragging);
  EXPECT_TRUE(window.controls.slider);
}

TEST_F(TransportTest, KeyboardMovesHoldTheSliderWithoutSeeking) {
  MakeRows(2);
  UseSource(kInputBoxes);
  transport.OnBnClickedPlay();
  transport.OnSliderScroll(10);
  transport.OnSliderScroll(11);
  output.positionMs = 100000;
  transport.OnProgressTimer();
  EXPECT_EQ(window.slider, 0);
  EXPECT_TRUE(transport.Queue().sliderDragging);
  EXPECT_EQ(output.opened.size(), 1u);
  // The last move counts, rounded down: 11 * 200000 / 300 = 7333.3. The target is remembered, but
  // without a release nothing is reopened.
  EXPECT_EQ(transport.Queue().seekTargetMs, 7333u);
}

TEST_F(TransportTest, DoubleClickPlaysTheFirstSelectedRowUnlessRefused) {
  MakeRows(4, {0, 1, 2, 3}, {0, 1, 2, 3});
  UseSource(kConvertedBoxes);
  // Set by hand because no batch runs here to extend the converted range. It comes after
  // UseSource, which resets the queue.
  transport.Queue().convertedLast = 3;
  window.selected = {2, 3};
  transport.OnListDblclk();
  EXPECT_TRUE(output.opened.empty());  // converted sources need continuous playback
  EXPECT_TRUE(window.listEnabled);

  UseSource(kInputBoxes);
  // The selection is an ordered set, so the order written here does not matter and row 2 comes
  // first.
  window.selected = {3, 2};
  transport.OnListDblclk();
  EXPECT_EQ(output.opened, (std::vector<std::string>{In(2)}));
  EXPECT_TRUE(window.listEnabled);

  // Now continuous playback is on: a converted source takes the click too.
  UseSource(kConvertedBoxes);
  transport.Queue().convertedLast = 3;
  window.selected = {1};
  transport.OnListDblclk();
  EXPECT_EQ(output.opened.back(), Out(1));
}

TEST_F(TransportTest, MatchingScalesOnlyInputsOfRowsWithBothLevels) {
  // Both rows have output files, so row 1 goes without a gain because of its missing output level
  // and not because of a missing file.
  MakeRows(2, {0, 1});
  list.rows[0].cells[kColInputDb] = "80.0";
  list.rows[0].cells[kColOutputDb] = "86.0";
  list.rows[1].cells[kColInputDb] = "80.0";  // no output level
  UseSource(kPairBoxes);
  transport.SetMatchLevels(true);
  transport.OnBnClickedPlay();
  FileEnds();
  FileEnds();
  transport.SetMatchLevels(false);
  transport.OnBnClickedPlaystop();
  // Goes back to row 0, the row that was scaled before, so the fourth gain shows the effect of the
  // option alone.
  transport.ResetQueue(true);
  transport.OnBnClickedPlay();
  ASSERT_EQ(output.gains.size(), 4u);
  // An entry without a gain is empty, so this must hold before the value is read. The levels
  // differ by 86 - 80 = 6 dB, a factor of about 1.995.
  ASSERT_TRUE(output.gains[0]);
  EXPECT_DOUBLE_EQ(*output.gains[0], std::pow(10.0, 6.0 / 20.0));
  EXPECT_FALSE(output.gains[1]);  // out0
  EXPECT_FALSE(output.gains[2]);  // in1
  EXPECT_FALSE(output.gains[3]);  // option off
}

TEST_F(TransportTest, AutomaticPlayFollowsTheBatchRun) {
  MakeRows(3, {}, {});
  UseSource(kConvertedBoxes);
  jobs.batchActive = true;
  transport.BatchStarting();
  AutoPlayState autoPlay = AutoPlayState::kNothingRead;
  // Plays the part of the batch run: it fills in the row's cells and moves autoPlay to kFirstRead
  // before RowConverted, which may start playing that row at once and then sets kStarted.
  const auto converted = [&](int row, bool firstRead) {
    list.rows[row].cells[kColResult] = "OK";
    list.rows[row].cells[kColOutputTime] = "2024/05/01 10:00";
    if (autoPlay == AutoPlayState::kNothingRead) autoPlay = AutoPlayState::kFirstRead;
    transport.RowConverted(row, firstRead, true, autoPlay);
  };
  converted(0, true);
  EXPECT_EQ(autoPlay, AutoPlayState::kStarted);
  EXPECT_EQ(output.opened, (std::vector<std::string>{Out(0)}));
  EXPECT_TRUE(transport.IsPlayingFile(Out(0)));
  EXPECT_FALSE(transport.IsPlayingFile(Out(1)));
  FileEnds();  // the queue has run out of converted rows and waits
  EXPECT_TRUE(transport.ContinuousPlay());
  EXPECT_FALSE(transport.IsPlaying());
  // Nothing is playing but continuous playback is still on, so the new row starts by itself.
  converted(1, false);
  EXPECT_EQ(output.opened, (std::vector<std::string>{Out(0), Out(1)}));
  EXPECT_EQ(transport.Queue().convertedFirst, 0);
  EXPECT_EQ(transport.Queue().convertedLast, 1);
  // While it plays, a new row only joins the range.
  converted(2, false);
  EXPECT_EQ(output.opened.size(), 2u);
  FileEnds();
  EXPECT_EQ(output.opened.back(), Out(2));
}

TEST_F(TransportTest, AutomaticPlayOffOnlyExtendsTheRange) {
  MakeRows(2, {0}, {0});
  UseSource(kConvertedBoxes);
  transport.BatchStarting();
  // With automatic play on, this state would lead to a start, so the third argument of
  // RowConverted, false, is what holds it back.
  AutoPlayState autoPlay = AutoPlayState::kFirstRead;
  transport.RowConverted(0, true, false, autoPlay);
  EXPECT_EQ(autoPlay, AutoPlayState::kFirstRead);
  EXPECT_TRUE(output.opened.empty());
  EXPECT_TRUE(window.controls.play);
}

TEST_F(TransportTest, SelectPlaySourceShowsTheBoxesItTurnedOff) {
  MakeRows(1);
  // Without an output folder the output and converted boxes cannot stay on, so {1, 1, 1} comes
  // back as {1, 0, 0} and the source is the inputs.
  list.outputFolder.clear();
  PlayChoice boxes{1, 1, 1};
  transport.SelectPlaySource(boxes);
  EXPECT_EQ(window.choice, (PlayChoice{1, 0, 0}));
  EXPECT_EQ(int(transport.Queue().playSource), int(tarvel::kInputOnly));
}

TEST_F(TransportTest, NoFolderNoPlay) {
  MakeRows(1);
  UseSource(kInputBoxes);
  list.inputFolder.clear();
  // UseSource ran while the folder was still set, so it is cleared in the queue as well as in the
  // list.
  transport.Queue().playFolder.clear();
  transport.OnBnClickedPlay();
  EXPECT_TRUE(output.opened.empty());
  EXPECT_FALSE(transport.IsPlaying());
}

// The device layer's own rules, over the same fake output.
TEST_F(TransportTest, DeviceSliderArithmetic) {
  EXPECT_EQ(device.PositionToSlider(), 0);  // never opened
  EXPECT_EQ(device.StartPlay(0), kFailed);
  ASSERT_EQ(device.OpenDevice("/in/a.wav"), 0);
  ASSERT_EQ(device.StartPlay(0), 0);
  // The slider value is cut, not rounded: 199999 ms gives 299.9985, shown as 299. The end is
  // reached at the full 200000 ms.
  for (auto [ms, slider] : {std::pair{100000u, 150}, {199999u, 299}, {200000u, 300}, {0u, 0}}) {
    output.positionMs = ms;
    EXPECT_EQ(device.PositionToSlider(), slider) << ms;
  }
  EXPECT_EQ(device.SliderToPosition(300), 200000u);
  EXPECT_EQ(device.SliderToPosition(0), 0u);
  EXPECT_EQ(device.SliderToPosition(150), 100000u);
  device.CloseDevice();
  // A position that would give 150 on an open file, so the 0 below comes from the device being
  // closed.
  output.positionMs = 100000;
  EXPECT_EQ(device.PositionToSlider(), 0);  // closed

  // A file of no length must not lead to a division by zero; both conversions give 0.
  output.lengthMs = 0;
  ASSERT_EQ(device.OpenDevice("/in/empty.wav"), 0);
  ASSERT_EQ(device.StartPlay(0), 0);
  EXPECT_EQ(device.PositionToSlider(), 0);
  EXPECT_EQ(device.SliderToPosition(300), 0u);
}

TEST_F(TransportTest, DeviceStopWithoutAPlayReturnsAtOnce) {
  ASSERT_EQ(device.OpenDevice("/in/a.wav"), 0);
  // The pump passed in is for waiting on a stopped play's notification. The file is open but not
  // playing, so there is nothing to wait for and it is not called.
  device.StopDevice([this] { window.PumpOne(); });
  EXPECT_EQ(window.pumps, 0);
  EXPECT_EQ(output.posted, 0);
  output.unopenable = {"/in/missing.wav"};
  EXPECT_NE(device.OpenDevice("/in/missing.wav"), 0);
  // The failed open leaves no length behind, not even that of a.wav, which was opened before it.
  EXPECT_EQ(device.TrackLengthMs(), 0u);
}

}  // namespace
}  // namespace tarvel
