/*
 * Moves the play position along the list, where a row can have an input and an output side, and
 * works out what the controls allow there. Play_num_updwn lets the mover for the given source
 * change playRow and playSide, derives back, skip and play from where that landed, and then pulls
 * the row back into range. ChoosePlaySource stores a source in the queue, but a move follows the
 * one passed as its argument.
 */
#include "player/play_queue.h"

#include "batch/batch_texts.h"

namespace tarvel {
namespace {

bool ResultOk(const FileList& list, int row) { return CellText(list, row, kColResult) == kOkText; }
bool HasOutput(const FileList& list, int row) { return !CellText(list, row, kColOutputTime).empty(); }

// One step between the two sides: forward from the output side goes to the
// next row's input, from the input side to the same row's output; backward
// the other way round.
void StepSide(PlayQueue& q, int step) {
  // From row 3's output, +1 gives row 4's input and another +1 row 4's output; two steps of -1
  // lead back.
  if (step > 0) {
    if (q.playSide == kSideOutput) {
      ++q.playRow;
      q.playSide = kSideInput;
    } else {
      q.playSide = kSideOutput;
    }
  } else if (q.playSide == kSideOutput) {
    q.playSide = kSideInput;
  } else {
    --q.playRow;
    q.playSide = kSideOutput;
  }
}

bool MoveConvertedOutput(PlayQueue& q, QueueWorld& w, int step) {
  const FileList& list = w.List();
  // A reference to the queue's own row, so the position is already changed while PumpOne handles
  // events.
  int& r = q.playRow;
  while (step != 0) {
    r += step;
    // With converted rows 2..5 and rows 3 and 4 failed, +1 from row 2 passes two rows, pumping
    // after each, and stops at 5. Leaving the converted range also stops the walk.
    if (r < q.convertedFirst || r > q.convertedLast || ResultOk(list, r)) break;
    w.PumpOne();
  }
  q.playSide = kSideOutput;
  const int n = list.RowCount();
  // After a step of 0 this just tests the current row's result.
  return (step == 1 && r > n - 1) || (step == -1 && r < 0) || !ResultOk(list, r);
}

bool MoveConvertedPairs(PlayQueue& q, QueueWorld& w, int step) {
  const FileList& list = w.List();
  int& r = q.playRow;
  while (step != 0) {
    StepSide(q, step);
    // A failed row is passed once per side: from row 2's output over failed row 3 to row 4's input
    // takes three steps and two pumps.
    if (r < q.convertedFirst || r > q.convertedLast || ResultOk(list, r)) break;
    w.PumpOne();
  }
  const int n = list.RowCount();
  if (q.playSide == kSideOutput) return !ResultOk(list, r) || (step == 1 && r > n - 1);
  return (step == -1 && r < 0) || (step == 1 && r > n - 1);
}

// No row is passed over, so nothing is pumped; a step of 0 merely selects the input side.
bool MoveInputOnly(PlayQueue& q, QueueWorld& w, int step) {
  q.playSide = kSideInput;
  q.playRow += step;
  const int n = w.List().RowCount();
  return (step == 1 && q.playRow > n - 1) || (step == -1 && q.playRow < 0);
}

// The first and the last row are taken without looking at the output-time cell.
bool MoveOutputOnly(PlayQueue& q, QueueWorld& w, int step) {
  const FileList& list = w.List();
  int& r = q.playRow;
  q.playSide = kSideOutput;
  while (step != 0) {
    r += step;
    if ((step == 1 && r >= list.RowCount() - 1) || (step == -1 && r <= 0) || HasOutput(list, r)) break;
    w.PumpOne();
  }
  const int n = list.RowCount();
  // Standing on the last row is not an end. With 10 rows, +1 from row 8 stops at 9, and the next
  // +1 reaches 10 and reports it.
  return (step == 1 && r > n - 1) || (step == -1 && r < 0);
}

bool MoveAllPairs(PlayQueue& q, QueueWorld& w, int step) {
  const FileList& list = w.List();
  int& r = q.playRow;
  while (step != 0) {
    StepSide(q, step);
    // An input side is accepted without a look at its cells. Going back from row 0's input, row
    // -1's output reads as empty and is passed, and the walk stops at row -1's input, which is an
    // end.
    if (q.playSide == kSideInput) break;
    if ((step == 1 && r >= list.RowCount() - 1) || HasOutput(list, r)) break;
    w.PumpOne();
  }
  const int n = list.RowCount();
  if (q.playSide == kSideOutput) {
    // The last row's output stops the loop even without a time, so its cell is tested here.
    return step == 1 && (r > n - 1 || (r >= n - 1 && !HasOutput(list, r)));
  }
  return (step == -1 && r < 0) || (step == 1 && r > n - 1);
}

// Back, skip and play for the position reached.
void PositionControls(const PlayQueue& q, const QueueWorld& w, std::int8_t source, PlayerControls& c) {
  // Not yet clamped by Play_num_updwn, so it may lie outside the list.
  const int r = q.playRow;
  const int n = w.List().RowCount();
  const int lo = q.convertedFirst;
  const int hi = q.convertedLast;
  const bool output = q.playSide == kSideOutput;
  bool back = false, skip = false, play = false;
  switch (source) {
    case kConvertedOutput:
      if (output) {
        back = r > lo;
        skip = r < hi && r < n - 1;
        play = lo <= r && r <= hi;
      }
      break;
    case kConvertedPairs:
      // On an output, the same row's input lies behind, so the first converted row still allows
      // back; on an input an earlier row is needed. Skip mirrors this at the last row.
      back = output ? r >= lo : r > lo;
      skip = output ? r < hi && r < n - 1 : r <= hi && r <= n - 1;
      play = lo <= r && r <= hi;
      break;
    case kInputOnly:
    case kOutputOnly:
      // The side must match the source; otherwise all three stay off.
      if (output == (source == kOutputOnly)) {
        back = r > 0;
        skip = r < n - 1;
        play = r >= 0;
      }
      break;
    case kAllPairs:
      back = output ? r >= 0 : r > 0;
      skip = output ? r < n - 1 : r <= n - 1;
      play = r >= 0;
      break;
    default: break;
  }
  const bool converted = source == kConvertedOutput || source == kConvertedPairs;
  // convertedLast is -1 until a converted range is set, which disables the three for the converted
  // sources.
  const bool any = n > 0 && (!converted || hi >= 0);
  c.back = any && back;
  c.skip = any && skip;
  c.play = any && play && !w.Playing();
}

}  // namespace

// The reference points into the list or at a shared empty string, so don't keep it across a pump
// that may change the rows.
const std::string& CellText(const FileList& list, int row, int column) {
  static const std::string kEmpty;
  if (row < 0 || row >= list.RowCount() || column < 0 || column >= kColumnCount) return kEmpty;
  return list.rows[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)];
}

PlayerControls StandingControls(const PlayQueue& q, const QueueWorld& w) {
  PlayerControls c;
  // A running batch blocks shuffle and the folder buttons but leaves the play boxes usable.
  const bool free = !w.BatchActive() && !q.continuousPlay;
  c.shuffle = c.inputFolder = c.outputFolder = free;
  c.inFolderBox = c.outFolderBox = c.convBox = !q.continuousPlay;
  c.slider = w.Playing();
  c.stop = true;
  return c;
}

QueueMove Play_num_updwn(PlayQueue& q, QueueWorld& w, int step, std::int8_t source) {
  QueueMove m;
  m.controls = StandingControls(q, w);
  // Without a source the queue itself is left untouched.
  if (source == kNoSource) {
    m.controls.back = m.controls.skip = m.controls.play = false;
    m.end = true;
    return m;
  }
  switch (source) {
    case kConvertedOutput: m.end = MoveConvertedOutput(q, w, step); break;
    case kConvertedPairs: m.end = MoveConvertedPairs(q, w, step); break;
    case kInputOnly: m.end = MoveInputOnly(q, w, step); break;
    case kOutputOnly: m.end = MoveOutputOnly(q, w, step); break;
    case kAllPairs: m.end = MoveAllPairs(q, w, step); break;
    default: break;
  }
  PositionControls(q, w, source, m.controls);

  const FileList& list = w.List();
  q.playFolder = q.playSide == kSideInput ? list.inputFolder : list.outputFolder;
  // Counted after the move, because pumping may have changed the list.
  const int n = list.RowCount();
  if (n <= 0) m.end = true;
  if (q.playRow > n - 1) {
    q.playRow = n - 1;
    // The movers have already flagged an overrun in the direction of the step; this catches other
    // cases, such as a list that became shorter. An empty list passes both clamps: row 0 becomes
    // -1, then 0 again.
    if (step != 1) m.end = true;
  }
  if (q.playRow < 0) {
    q.playRow = 0;
    if (step != -1) m.end = true;
  }
  const bool converted = source == kConvertedOutput || source == kConvertedPairs;
  if (converted && q.playSide == kSideOutput && q.convertedLast >= 0 && q.playRow > q.convertedLast) {
    // With converted rows 0..4, an output position on row 5 falls back to row 4.
    q.playRow = q.convertedLast;
    if (step != -1) m.end = true;
  }
  return m;
}

void ChoosePlaySource(PlayQueue& q, PlayChoice& c, const FileList& list) {
  if (list.inputFolder.empty() && c.inFolder) c.inFolder = 0;
  if (list.outputFolder.empty() && c.outFolder) c.outFolder = 0;
  // Must follow the folder checks: with all boxes on and no output folder, outFolder and then
  // converted go off, leaving kInputOnly.
  if (!c.outFolder) c.converted = 0;
  const bool in = c.inFolder != 0, out = c.outFolder != 0, conv = c.converted != 0;
  std::int8_t source = kNoSource;
  if (in && out && conv) source = kConvertedPairs;
  else if (!in && out && !conv) source = kOutputOnly;
  else if (!in && out && conv) source = kConvertedOutput;
  else if (in && !out) source = kInputOnly;
  else if (in && out && !conv) source = kAllPairs;
  q.playSource = source;
  // Sources with both sides start on the input; playRow is not changed.
  q.playSide = source == kOutputOnly || source == kConvertedOutput ? kSideOutput : kSideInput;
}

}  // namespace tarvel
