#pragma once
// What the program's only window decides, without a toolkit: it holds the
// settings, the file list and the texts, composes the controllers (option
// boxes, folder actions, list operations, the player, the batch run) over
// the face, and routes each event of the face to the one that handles it.
// Start-up, the progress and blinking timers, Abort and close live here.

#include <memory>

#include "filelist/file_row.h"
#include "window/face.h"
#include "window/settings.h"
#include "window/window_texts.h"

namespace tarvel {

class AudioOutput;
class BatchPanel;
class FolderActions;
class ListController;
class OptionBoxes;
class PlayerPanel;
class Transport;
struct ConversionLane;
struct JobState;

class MainWindow final : public WindowEvents {
 public:
  // All four outlive the window. The lane (job state, store with its
  // temporary folder, result) is the one the batch run converts on;
  // `audio` is the player's sound output, whose end of a play the face
  // hands to OnEndOfPlay.
  MainWindow(WindowFace& face, SettingsStorage& storage, ConversionLane& lane, AudioOutput& audio);
  ~MainWindow() override;

  // WindowEvents
  void OnInitDialog() override;
  void OnClicked(ControlId id) override;
  void OnEditChanged(ControlId id, const std::string& text) override;
  void OnCloseRequested() override;
  void OnHeaderClicked(int column) override;
  void OnDeleteKey() override;
  void OnRowDoubleClicked() override;
  void OnSliderMoved(int value) override;
  void OnSliderReleased() override;
  void OnMediaKey(MediaKey key) override;
  void OnEndOfPlay() override;
  void OnTimer(TimerId id) override;
  const FileList& Rows() const override { return list_; }
  const ConversionResult& Graphs() const override;

  // The state, for the face's tests.
  FileList& List() { return list_; }
  Settings& CurrentSettings() { return settings_; }
  WindowTexts& Texts() { return texts_; }
  Transport& Player();
  PlayerPanel& Panel() { return *player_; }
  ListController& ListOps() { return *listOps_; }
  JobState& Jobs();
  ConversionLane& Lane() { return lane_; }
  bool RestoringFolders() const { return restoreFolders_; }

 private:
  // Abort (button 2, or Escape): a conversion in progress ends, the player
  // stops; the run on the stack ends by itself.
  void OnAbort();
  void OnMatchPlayItem();

  WindowFace& face_;
  SettingsStorage& storage_;
  ConversionLane& lane_;
  Settings settings_;
  FileList list_;
  WindowTexts texts_;
  bool restoreFolders_ = false;
  bool closing_ = false;
  std::unique_ptr<PlayerPanel> player_;
  std::unique_ptr<OptionBoxes> options_;
  std::unique_ptr<FolderActions> folders_;
  std::unique_ptr<ListController> listOps_;
  std::unique_ptr<BatchPanel> batch_;
};

}  // namespace tarvel
