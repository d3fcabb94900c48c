// The play queue on its own: the files each source plays in turn, the end
// flag and the clamping of every step, the enabled state of the player's
// controls, and the choice of the source from the three play boxes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/play_queue.h"

namespace tarvel {
namespace {

struct Row {
  bool hasOutput = false;  // an output time
  bool ok = false;         // result "OK"
};

// The queue's surroundings, set directly by the test. PumpOne handles no events and only counts,
// so a test can see how often a step called it.
class World final : public QueueWorld {
 public:
  FileList list;
  bool batchActive = false;
  bool playing = false;
  int pumps = 0;

  explicit World(const std::vector<Row>& rows) {
    list.inputFolder = "/in";
    list.outputFolder = "/out";
    for (std::size_t i = 0; i < rows.size(); ++i) {
      FileRow row;
      row.cells[kColName] = "f" + std::to_string(i) + ".wav";
      if (rows[i].hasOutput) row.cells[kColOutputTime] = "2024/01/01 00:00";
      if (rows[i].ok) row.cells[kColResult] = "OK";
      list.rows.push_back(row);
    }
  }
  const FileList& List() const override { return list; }
  bool BatchActive() const override { return batchActive; }
  bool Playing() const override { return playing; }
  void PumpOne() override { ++pumps; }
};

// Row and side as one word, such as "in5" or "out4", the form used in the expected texts below.
std::string Position(const PlayQueue& q) {
  return (q.playSide == kSideInput ? "in" : "out") + std::to_string(q.playRow);
}

// What continuous playback plays from the queue's position: the file there
// unless the queue has ended, then one step forward after each file.
std::string PlayedInTurn(PlayQueue& q, World& w) {
  std::string played;
  // Step 0 does not advance; it tells whether the queue stands at its end already, as with
  // kNoSource, where nothing is played.
  if (Play_num_updwn(q, w, 0, q.playSource).end) return played;
  // A queue that never reports its end stops here after 100 files instead of hanging the test.
  for (int guard = 0; guard < 100; ++guard) {
    played += (played.empty() ? "" : " ") + Position(q);
    // The step may report the end itself; if not, the position it reached is asked about with step
    // 0 before it counts as played. The || leaves out the second call once the first has ended, so
    // q rests where the step put it.
    if (Play_num_updwn(q, w, 1, q.playSource).end || Play_num_updwn(q, w, 0, q.playSource).end) break;
  }
  return played;
}

// The defaults 0 and -1 make an empty converted range, the state before any run.
PlayQueue QueueAt(std::int8_t source, int row, int side, int lo = 0, int hi = -1) {
  PlayQueue q;
  q.playSource = source;
  q.playRow = row;
  q.playSide = side;
  q.convertedFirst = lo;
  q.convertedLast = hi;
  return q;
}

// In turn: no output; an output whose result is not OK; an output with result OK.
const Row kIn{false, false};
const Row kOut{true, false};
const Row kOk{true, true};

TEST(PlayQueueTest, EachSourcePlaysItsFilesInTurn) {
  struct Case {
    const char* name;
    std::vector<Row> rows;
    PlayQueue start;
    std::string played;
    // The position after the end was reported; it can differ from the last file played, because
    // the end clamps it.
    std::string restsAt;
  };
  // In the first ConvertedPairs case row 4 is passed over because its result is not OK, though it
  // lies in 3..5. The input of row 6 is still played, one row past the range, and the end then
  // puts the queue back on out5. ConvertedOutput stops after out3 although row 4 is OK, since its
  // range ends at 3. OutputOnly leaves out row 2, which has no output, but plays rows 0 and 4
  // without one.
  const std::vector<Case> cases = {
      {"AllPairs, only row 0 converted", {kOut, kIn}, QueueAt(kAllPairs, 0, kSideInput),
       "in0 out0 in1", "out1"},
      {"AllPairs, both converted", {kOut, kOut}, QueueAt(kAllPairs, 0, kSideInput),
       "in0 out0 in1 out1", "in1"},
      {"ConvertedPairs over 3..5", {kIn, kIn, kIn, kOk, kOut, kOk, kOut, kIn},
       QueueAt(kConvertedPairs, 3, kSideInput, 3, 5), "in3 out3 in5 out5 in6", "out5"},
      {"ConvertedPairs, range ends the list", {kIn, kIn, kIn, kOk, kOut, kOk},
       QueueAt(kConvertedPairs, 3, kSideInput, 3, 5), "in3 out3 in5 out5", "in5"},
      {"ConvertedOutput skips rows that failed", {kOk, kOut, kOk, kOk, kOk},
       QueueAt(kConvertedOutput, 0, kSideOutput, 0, 3), "out0 out2 out3", "out3"},
      {"ConvertedOutput before any run", {kOut, kOut}, QueueAt(kConvertedOutput, 0, kSideOutput), "", "out0"},
      {"InputOnly", {kIn, kOut, kIn}, QueueAt(kInputOnly, 0, kSideInput), "in0 in1 in2", "in2"},
      {"OutputOnly takes the first and the last row unseen", {kIn, kOut, kIn, kOut, kIn},
       QueueAt(kOutputOnly, 0, kSideOutput), "out0 out1 out3 out4", "out4"},
      {"NoSource", {kOut, kOut}, QueueAt(kNoSource, 0, kSideInput), "", "in0"},
  };
  for (const Case& c : cases) {
    World w(c.rows);
    PlayQueue q = c.start;
    EXPECT_EQ(PlayedInTurn(q, w), c.played) << c.name;
    EXPECT_EQ(Position(q), c.restsAt) << c.name;
  }
}

TEST(PlayQueueTest, PassedOverCandidatesPumpOnceEach) {
  World w({kIn, kIn, kIn, kOk, kOut, kOk, kOut, kIn});
  // From out3 the candidates are in4, out4 and in5; row 4 is not OK, so two are passed over before
  // in5 is taken.
  PlayQueue q = QueueAt(kConvertedPairs, 3, kSideOutput, 3, 5);
  EXPECT_FALSE(Play_num_updwn(q, w, 1, q.playSource).end);
  EXPECT_EQ(Position(q), "in5");
  EXPECT_EQ(w.pumps, 2);  // in4 and out4
  w.pumps = 0;
  Play_num_updwn(q, w, 0, q.playSource);
  EXPECT_EQ(w.pumps, 0);
}

TEST(PlayQueueTest, StepsSetTheEndFlagAndClamp) {
  struct Case {
    const char* name;
    int rows;
    PlayQueue start;
    int step;
    bool end;
    std::string after;
  };
  // With three rows the last index is 2: a step from 2 would reach 3, so it sets the end and stays
  // at 2. In AllPairs the step after out1 of two rows would be in2, so the clamp lands on the
  // input side, in1. Converted output clamps to its range and not to the list: from 7 one step
  // back is 6, still above 5, which gives out5. The unknown source 9 neither moves nor ends.
  const std::vector<Case> cases = {
      {"forward past the last input", 3, QueueAt(kInputOnly, 2, kSideInput), 1, true, "in2"},
      {"back before the first input", 3, QueueAt(kInputOnly, 0, kSideInput), -1, true, "in0"},
      {"back within the list", 3, QueueAt(kInputOnly, 2, kSideInput), -1, false, "in1"},
      {"standing beyond the list", 3, QueueAt(kInputOnly, 7, kSideInput), 0, true, "in2"},
      {"standing before the list", 3, QueueAt(kInputOnly, -4, kSideInput), 0, true, "in0"},
      {"AllPairs back from input 0", 2, QueueAt(kAllPairs, 0, kSideInput), -1, true, "in0"},
      {"AllPairs forward from output 1", 2, QueueAt(kAllPairs, 1, kSideOutput), 1, true, "in1"},
      {"OutputOnly forward past the end", 2, QueueAt(kOutputOnly, 1, kSideOutput), 1, true, "out1"},
      {"converted output beyond the range", 8, QueueAt(kConvertedOutput, 6, kSideOutput, 3, 5), 0, true, "out5"},
      {"converted output back beyond the range", 8, QueueAt(kConvertedOutput, 7, kSideOutput, 3, 5), -1,
       true, "out5"},
      {"a source the queue does not know", 3, QueueAt(9, 1, kSideInput), 1, false, "in1"},
  };
  for (const Case& c : cases) {
    World w(std::vector<Row>(static_cast<std::size_t>(c.rows), kOut));
    PlayQueue q = c.start;
    EXPECT_EQ(Play_num_updwn(q, w, c.step, q.playSource).end, c.end) << c.name;
    EXPECT_EQ(Position(q), c.after) << c.name;
  }
}

TEST(PlayQueueTest, AnEmptyListEndsEverySourceOnRowZero) {
  for (std::int8_t source : {kConvertedOutput, kConvertedPairs, kInputOnly, kOutputOnly, kAllPairs, kNoSource}) {
    for (int step : {1, 0, -1}) {
      World w({});
      // Row 5 and the range 0..3 are what a longer list could have left behind, so there is
      // something to clamp.
      PlayQueue q = QueueAt(source, 5, kSideInput, 0, 3);
      EXPECT_TRUE(Play_num_updwn(q, w, step, source).end) << int(source) << " " << step;
      // An empty list has no last row, and size minus one would give -1, so the clamp has to
      // finish at 0. kNoSource ends without touching the row.
      EXPECT_EQ(q.playRow, source == kNoSource ? 5 : 0) << int(source) << " " << step;
    }
  }
}

TEST(PlayQueueTest, PlayFolderFollowsTheSide) {
  World w({kOut});
  PlayQueue q = QueueAt(kAllPairs, 0, kSideInput);
  Play_num_updwn(q, w, 0, q.playSource);
  EXPECT_EQ(q.playFolder, "/in");
  Play_num_updwn(q, w, 1, q.playSource);
  EXPECT_EQ(q.playFolder, "/out");
}

TEST(PlayQueueTest, BackSkipAndPlayFollowTheTable) {
  struct Case {
    std::int8_t source;
    int side, row, rows, lo, hi;
    bool playing;
    bool back, skip, play;
  };
  const int in = kSideInput, out = kSideOutput;
  // The loop makes every row OK, so only source, position, range and playing decide. In
  // ConvertedPairs over 3..5 the input of row 5 can still skip, to its own output, while output 5
  // cannot, although rows 6 and 7 exist. Playing turns off play alone: input 3 gives back off,
  // skip on, play on when idle, and only play changes while playing.
  const std::vector<Case> cases = {
      // ConvertedOutput: within the converted range.
      {kConvertedOutput, out, 3, 8, 3, 5, false, false, true, true},
      {kConvertedOutput, out, 5, 8, 3, 5, false, true, false, true},
      {kConvertedOutput, out, 4, 5, 3, 4, false, true, false, true},
      {kConvertedOutput, out, 0, 8, 0, -1, false, false, false, false},  // nothing converted
      // ConvertedPairs: back from output to the same row's input.
      {kConvertedPairs, out, 3, 8, 3, 5, false, true, true, true},
      {kConvertedPairs, in, 3, 8, 3, 5, false, false, true, true},
      {kConvertedPairs, in, 5, 8, 3, 5, false, true, true, true},
      {kConvertedPairs, out, 5, 8, 3, 5, false, true, false, true},
      {kConvertedPairs, in, 5, 6, 3, 5, false, true, true, true},
      {kConvertedPairs, in, 3, 8, 3, 5, true, false, true, false},  // playing
      // InputOnly and OutputOnly (each keeps to its own side).
      {kInputOnly, in, 0, 3, 0, -1, false, false, true, true},
      {kInputOnly, in, 2, 3, 0, -1, false, true, false, true},
      {kOutputOnly, out, 1, 3, 0, -1, false, true, true, true},
      // AllPairs: an output can always go back to its input.
      {kAllPairs, out, 0, 2, 0, -1, false, true, true, true},
      {kAllPairs, out, 1, 2, 0, -1, false, true, false, true},
      {kAllPairs, in, 0, 2, 0, -1, false, false, true, true},
      {kAllPairs, in, 1, 2, 0, -1, false, true, true, true},
      {kAllPairs, in, 1, 2, 0, -1, true, true, true, false},
      {kNoSource, in, 0, 2, 0, -1, false, false, false, false},
  };
  for (const Case& c : cases) {
    World w(std::vector<Row>(static_cast<std::size_t>(c.rows), kOk));
    w.playing = c.playing;
    PlayQueue q = QueueAt(c.source, c.row, c.side, c.lo, c.hi);
    const PlayerControls got = Play_num_updwn(q, w, 0, c.source).controls;
    const std::string where = std::to_string(c.source) + " side " + std::to_string(c.side) + " row " +
                              std::to_string(c.row) + (c.playing ? " playing" : "");
    EXPECT_EQ(got.back, c.back) << where;
    EXPECT_EQ(got.skip, c.skip) << where;
    EXPECT_EQ(got.play, c.play) << where;
  }
}

TEST(PlayQueueTest, StandingControlsFollowBatchContinuousPlayAndPlaying) {
  struct Case {
    bool batch, continuous, playing;
    bool folders, boxes;
  };
  // The folders flag holds only with neither batch nor continuous play; the boxes flag depends on
  // continuous play alone, so a batch leaves the boxes usable.
  for (const Case& c : {Case{false, false, false, true, true}, Case{true, false, true, false, true},
                        Case{false, true, true, false, false}, Case{true, true, false, false, false}}) {
    World w({kOut});
    w.batchActive = c.batch;
    w.playing = c.playing;
    PlayQueue q = QueueAt(kInputOnly, 0, kSideInput);
    q.continuousPlay = c.continuous;
    // Passing kNoSource keeps back, skip and play off, as want leaves them, although q.playSource
    // is kInputOnly: the argument decides.
    const PlayerControls got = Play_num_updwn(q, w, 0, kNoSource).controls;
    PlayerControls want;
    want.shuffle = want.inputFolder = want.outputFolder = c.folders;
    want.inFolderBox = want.outFolderBox = want.convBox = c.boxes;
    want.slider = c.playing;
    want.stop = true;
    EXPECT_EQ(got, want) << c.batch << c.continuous << c.playing;
  }
}

TEST(PlayQueueTest, TheBoxesChooseSourceAndSide) {
  struct Case {
    // In the order input, output, converted; the field after holds what ChoosePlaySource writes
    // back.
    PlayChoice boxes;
    bool inputFolder, outputFolder;
    std::int8_t source;
    int side;
    PlayChoice after;
  };
  const std::vector<Case> cases = {
      {{1, 1, 1}, true, true, kConvertedPairs, kSideInput, {1, 1, 1}},
      {{0, 1, 0}, true, true, kOutputOnly, kSideOutput, {0, 1, 0}},
      {{0, 1, 1}, true, true, kConvertedOutput, kSideOutput, {0, 1, 1}},
      {{1, 0, 0}, true, true, kInputOnly, kSideInput, {1, 0, 0}},
      {{1, 0, 1}, true, true, kInputOnly, kSideInput, {1, 0, 0}},  // converted needs the output box
      {{1, 1, 0}, true, true, kAllPairs, kSideInput, {1, 1, 0}},
      {{0, 0, 0}, true, true, kNoSource, kSideInput, {0, 0, 0}},
      {{16, 1, 1}, true, true, kConvertedPairs, kSideInput, {16, 1, 1}},  // any non-zero is on
      {{1, 1, 1}, false, true, kConvertedOutput, kSideOutput, {0, 1, 1}},
      {{1, 1, 1}, true, false, kInputOnly, kSideInput, {1, 0, 0}},
      {{0, 1, 1}, false, false, kNoSource, kSideInput, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    World w({kOut});
    // An empty folder name turns its box off: {1, 1, 1} without an input folder becomes {0, 1, 1}
    // and gives kConvertedOutput.
    if (!c.inputFolder) w.list.inputFolder.clear();
    if (!c.outputFolder) w.list.outputFolder.clear();
    // No case expects kAllPairs together with the output side, so a call that sets neither field
    // fails every case.
    PlayQueue q = QueueAt(kAllPairs, 0, kSideOutput);
    PlayChoice boxes = c.boxes;
    ChoosePlaySource(q, boxes, w.list);
    EXPECT_EQ(int(q.playSource), int(c.source));
    EXPECT_EQ(q.playSide, c.side);
    EXPECT_EQ(boxes, c.after);
  }
}

TEST(PlayQueueTest, CellsOutsideTheListAreEmpty) {
  World w({kOk});
  EXPECT_EQ(CellText(w.list, 0, kColResult), "OK");
  EXPECT_EQ(CellText(w.list, -1, kColResult), "");
  // Row 1 is one past the only row.
  EXPECT_EQ(CellText(w.list, 1, kColResult), "");
  EXPECT_EQ(CellText(w.list, 0, kColumnCount), "");
}

}  // namespace
}  // namespace tarvel
