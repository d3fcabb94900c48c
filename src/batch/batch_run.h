#pragma once
// The batch run: converts every row of the list, top to bottom, from the
// input folder to the output folder under the same relative path.
//
// Checks first (target, limit, the stale-output question); then per row:
// output folders, skip rules, read / convert / write, result cells; at the
// end the temporary files are deleted and "終了しました" is shown, also
// after an abort. Rows already showing a result other than "強制中断" are
// left alone until the list is rebuilt.
//
// With one lane the steps run through the host's pump on the calling
// thread (the window). With more lanes, rows are handed to lane threads
// largest input first (a long file started last would leave the other
// lanes idle at the end) and finished on the calling thread as they end;
// cells and output bytes are those of one lane, and the overall progress
// counts the rows settled. A row whose store runs short of temporary space
// or memory while other lanes hold theirs is tried again once another
// lane's file is done, nothing new starting meanwhile; its failure is final
// only when it had the run to itself, with all the lanes' memory, as one
// lane would have.

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "batch/batch_checks.h"
#include "batch/batch_host.h"
#include "batch/batch_lane.h"
#include "batch/input_tree.h"
#include "filelist/file_row.h"

namespace tarvel {

struct BatchOptions {
  bool overwrite = false;        // OVER_WRITE
  ConversionOptions conversion;  // limiter, repair, tone; the limit comes from the checks
  bool dryRun = false;           // read and convert, write nothing
  bool keepChunks = false;       // the inputs' other chunks go into the outputs
  LaneHooks hooks;
};

enum class BatchOutcome {
  ChecksFailed,  // a message was shown, nothing started
  Cancelled,     // the stale-output question was answered with Cancel
  Completed,
  Aborted,
};

class BatchRun {
 public:
  // `lanes` (at least one) stay owned by the caller; lane 0's job state is
  // the one Abort acts on in the window.
  BatchRun(FileList& list, BatchHost& host, std::vector<ConversionLane*> lanes);

  BatchOutcome Run(NumericSettings& texts, const BatchOptions& options);

  // From the host's thread (a pumped event, a tick): every lane stops as
  // Abort does; reads and writes in progress complete first.
  void RequestAbort();

 private:
  struct Pending;

  bool AbortSeen() const;
  // Output folders, selection, the abort check and the skip rules; false
  // when the row is settled without conversion.
  bool PrepareRow(int row);
  // Makes the output folders, refusing an output in the input tree; false
  // when the row is settled.
  // False, with the row failed, when the system cannot hold a name on the
  // way to `output` (a device name on Windows).
  bool OutputNameHeld(int row, const std::filesystem::path& output);
  bool OutputFolderReady(int row, const std::filesystem::path& output);
  void SettleSkipped(int row, const char* text, bool advance);
  // Result cells, overall progress, the abort check and automatic play.
  void FinishRow(const RowOutcome& outcome);
  void RunSequential();
  void RunParallel();
  std::vector<int> LargestInputFirst() const;
  void EndRun();
  void SetOverallProgress(int row);

  FileList& list_;
  BatchHost& host_;
  std::vector<ConversionLane*> lanes_;
  BatchOptions options_;
  std::optional<InputTree> inputTree_;  // not for a dry run
  LaneJob laneJob_;
  int rowCount_ = 0;
  int convertRow_ = 0;
  int overallPercent_ = 0;
  int settledRows_ = 0;  // more lanes: rows settled so far
  AutoPlayState autoPlayState_ = AutoPlayState::kNothingRead;
  bool firstReadRecorded_ = false;
  bool stop_ = false;
};

}  // namespace tarvel
