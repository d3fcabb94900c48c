#pragma once
// The batch run's host on a terminal: messages go to stderr, the question
// is asked on a terminal (or answered by --yes), progress is redrawn on
// one line of stderr while a step runs, and Ctrl-C becomes an abort.

#include <atomic>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "batch/batch_host.h"
#include "batch/batch_lane.h"
#include "filelist/file_row.h"

namespace tarvel::cli {

class TerminalHost final : public BatchHost {
 public:
  struct Settings {
    bool yes = false;
    bool showProgress = false;    // stderr is a terminal and not --quiet
    bool canAsk = false;          // stdin and stderr are terminals
  };
  // `interrupted` is raised by the signal handler; `onInterrupt` aborts the run.
  TerminalHost(Settings settings, const std::atomic<int>& interrupted, std::ostream& err);

  void Attach(const FileList* list, std::vector<ConversionLane*> lanes, std::function<void()> onInterrupt);
  void ClearProgress();

  Pump& WorkerPump() override { return pump_; }
  void PumpOne() override { CheckInterrupt(); }
  void ShowMessage(const std::string& text) override;
  bool AskOkCancel(const std::string& text) override;
  void RowStarting(int row, int rowCount) override;
  void OverallProgress(int percent) override { overall_ = percent; }
  void OutputRefused(const std::filesystem::path& output, const std::filesystem::path& realFolder) override;

 private:
  void Tick();
  void CheckInterrupt();
  void DrawProgress();

  Settings settings_;
  const std::atomic<int>& interrupted_;
  std::ostream& err_;
  WaitPump pump_;
  const FileList* list_ = nullptr;
  std::vector<ConversionLane*> lanes_;
  std::function<void()> onInterrupt_;
  bool interruptSeen_ = false;
  int row_ = -1;
  int rowCount_ = 0;
  int overall_ = 0;
  bool lineShown_ = false;
};

}  // namespace tarvel::cli
