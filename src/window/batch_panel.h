#pragma once
// The batch run in the window: button 1001 starts it on the shared engine
// (BatchRun, as tarvel-batch runs it) over the window's one conversion
// lane, and this panel is the engine's host: it keeps the face's events
// going while a step runs (so Abort, the player, the media keys and the
// timers work), shows the checks' messages, the counter, the file names,
// both progress bars and the result cells, redraws the graphs after each
// conversion, and hands the converted rows to the player for its automatic
// play. Abort and close live in the main window: they raise the lane's
// abort flag.

#include <filesystem>
#include <string>

#include "batch/batch_host.h"
#include "convert/conversion_lane.h"
#include "filelist/file_row.h"

namespace tarvel {

class ControlFace;
class GraphFace;
class ListFace;
class PlayerPanel;
class PromptFace;
class PumpFace;
class SettingsStorage;
class WindowTexts;
struct Settings;

// What the batch panel works on and shows through.
struct BatchPanelParts {
  FileList& list;
  ConversionLane& lane;
  Settings& settings;
  SettingsStorage& storage;
  PlayerPanel& player;
  WindowTexts& texts;
  ControlFace& controls;
  ListFace& rows;
  PromptFace& prompts;
  GraphFace& graphs;
  PumpFace& pump;
};

class BatchPanel final : public BatchHost {
 public:
  explicit BatchPanel(const BatchPanelParts& parts) : p_(parts) {}

  // 1001 "変換開始": the checks, then the run; returns after its end and its
  // message.
  void OnBnClickedStart();
  // The progress timer's first share: the per-file bar and the activity
  // text, while a run is active.
  void OnProgressTimer();
  // A run is on the stack (from its checks to its message).
  bool Running() const { return running_; }

  // BatchHost
  Pump& WorkerPump() override;
  void PumpOne() override;
  void ShowMessage(const std::string& text) override;
  bool AskOkCancel(const std::string& text) override;
  void RunStarting(const NumericSettings& texts) override;
  void RunStarted(int rowCount) override;
  void RowEntered(int row) override;
  void RowStarting(int row, int rowCount) override;
  void RowChanged(int row) override;
  void OverallProgress(int percent) override;
  bool IsPlaying(const std::filesystem::path& output) override;
  void ShowConversion(int row, const ConversionResult& result, bool converted) override;
  void RowConverted(int row, bool firstRead, AutoPlayState& autoPlayState) override;
  void RunEnded() override;
  void RunFinished() override;

 private:
  void SaveSettings();

  BatchPanelParts p_;
  bool running_ = false;
};

}  // namespace tarvel
