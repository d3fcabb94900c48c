#pragma once
// The batch run's host on a terminal: messages go to stderr in the chosen
// language, the question is asked on a terminal (or answered by --yes),
// rows are printed as they finish, in list order (a row once it and every
// row before it are done), a progress line is redrawn on stderr about ten
// times a second and whenever a row is done, and Ctrl-C becomes an abort.

#include <atomic>
#include <chrono>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "batch/batch_host.h"
#include "batch/batch_lane.h"
#include "cli/cli_texts.h"
#include "cli/progress_meter.h"
#include "cli/row_table.h"
#include "filelist/file_row.h"

namespace tarvel::cli {

class TerminalHost final : public BatchHost {
 public:
  struct Settings {
    bool yes = false;
    bool showProgress = false;  // stderr is a terminal and not --quiet
    bool canAsk = false;        // stdin and stderr are terminals
    bool escapes = true;        // stderr's terminal takes escape sequences
  };
  // `interrupted` is raised by the signal watch.
  TerminalHost(Settings settings, const Texts& texts, const std::atomic<int>& interrupted, std::ostream& err);

  // `onInterrupt` aborts the run. `rows` gets the header when the run
  // starts and each row when it is printed; when it finds its stream
  // closed (a pipe whose reader has gone), the run stops as after Ctrl-C,
  // without a word.
  void Attach(const FileList* list, std::vector<ConversionLane*> lanes, std::function<void()> onInterrupt,
              ProgressMeter* meter, RowSink* rows);
  // Prints the rows not printed yet (those an abort left), in list order.
  void PrintRemainingRows();
  void ClearProgress();
  bool OutputClosed() const { return outputClosed_; }

  Pump& WorkerPump() override { return pump_; }
  void PumpOne() override { CheckInterrupt(); }
  void ShowMessage(const std::string& text) override;
  bool AskOkCancel(const std::string& text) override;
  void RunStarting(const NumericSettings& texts) override;
  void RowStarting(int row, int rowCount) override;
  void RowOnLane(int row, int lane) override;
  void RowChanged(int row) override;
  void OutputRefused(const std::filesystem::path& output, const std::filesystem::path& realFolder) override;
  void OutputNameRefused(const std::filesystem::path& output, const std::filesystem::path& name,
                         platform::NameTrouble trouble) override;

 private:
  void Tick();
  void CheckInterrupt();
  void Stop();
  void Printed(bool ok);
  // At most ten times a second, unless `always`.
  void DrawProgress(bool always = false);

  Settings settings_;
  const Texts& texts_;
  const std::atomic<int>& interrupted_;
  std::ostream& err_;
  WaitPump pump_;
  const FileList* list_ = nullptr;
  std::vector<ConversionLane*> lanes_;
  std::function<void()> onInterrupt_;
  ProgressMeter* meter_ = nullptr;
  RowSink* rows_ = nullptr;
  std::vector<bool> done_;
  int nextToPrint_ = 0;
  int lastStarted_ = -1;
  bool stopped_ = false;
  bool outputClosed_ = false;
  bool lineShown_ = false;
  std::size_t shownWidth_ = 0;  // columns of the line shown, without escapes
  std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace tarvel::cli
