#pragma once
// What the batch run asks of whoever drives it: the window, or the
// terminal. The run itself owns the rules; the host shows and pumps.
// Every call comes on the thread that called BatchRun::Run.

#include <filesystem>
#include <string>

#include "batch/batch_checks.h"
#include "jobs/auto_play.h"
#include "jobs/pump.h"
#include "level/conversion_context.h"
#include "platform/files.h"

namespace tarvel {

class BatchHost {
 public:
  virtual ~BatchHost() = default;

  // The event loop the runners keep going while a step runs.
  virtual Pump& WorkerPump() = 0;
  // Handles at most one pending event (once per row and per folder level).
  virtual void PumpOne() {}

  // A message box with an OK button and no icon.
  virtual void ShowMessage(const std::string& text) = 0;
  // A question with OK and Cancel; true for OK.
  virtual bool AskOkCancel(const std::string& text) = 0;

  // The checks passed and `texts` hold the rewritten numbers: stop the
  // player, save the settings, show the texts, disable the controls.
  virtual void RunStarting(const NumericSettings& texts) { (void)texts; }
  // The batch-active flag is set and the row count taken: the player's
  // controls for a running batch.
  virtual void RunStarted(int rowCount) { (void)rowCount; }
  // `row` is now the row being processed (the window blinks its image),
  // before its output folders are made.
  virtual void RowEntered(int row) { (void)row; }
  // Selection, the "i/n" counter and the name of the row being processed.
  virtual void RowStarting(int row, int rowCount) { (void)row, (void)rowCount; }
  // `row` goes to lane `lane` (0 with one lane) to be read and converted.
  virtual void RowOnLane(int row, int lane) { (void)row, (void)lane; }
  // Some cells or the image of `row` changed.
  virtual void RowChanged(int row) { (void)row; }
  virtual void OverallProgress(int percent) { (void)percent; }
  // `output` is not written (its row fails): its folder resolves to
  // `realFolder`, inside the input tree.
  virtual void OutputRefused(const std::filesystem::path& output, const std::filesystem::path& realFolder) {
    (void)output, (void)realFolder;
  }
  // `output` is not written (its row fails): the system cannot hold the
  // name `name` on its way, for the reason `trouble`.
  virtual void OutputNameRefused(const std::filesystem::path& output, const std::filesystem::path& name,
                                 platform::NameTrouble trouble) {
    (void)output, (void)name, (void)trouble;
  }
  // True when the player is playing exactly this file.
  virtual bool IsPlaying(const std::filesystem::path& output) { (void)output; return false; }
  // After a successful read: the row holds the conversion's texts. When
  // `converted`, the conversion ran to its end and the graphs in `result`
  // are this file's; an aborted or failed one leaves the last file's.
  virtual void ShowConversion(int row, const ConversionResult& result, bool converted) {
    (void)row, (void)result, (void)converted;
  }
  // A row has its result. `firstRead` is true once per run, for the first
  // row whose file could be read; the host moves `autoPlayState` on to
  // kStarted when it starts playing by itself.
  virtual void RowConverted(int row, bool firstRead, AutoPlayState& autoPlayState) {
    (void)row, (void)firstRead, (void)autoPlayState;
  }
  // The run has ended (also after an abort), before "終了しました".
  virtual void RunEnded() {}
  // After "終了しました": enable the controls again.
  virtual void RunFinished() {}
};

}  // namespace tarvel
