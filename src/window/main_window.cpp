/*
 * Joins the controllers to one face and to the same settings, list and conversion lane, and passes
 * each event on to the part that handles it. Start-up puts everything in a blank state, loads the
 * settings and then restores the saved folders if asked to. A batch run stays on the stack inside
 * the click on Start, so Abort and close can arrive in the middle of it. closing_ settles which of
 * the two, the close handler or the returning run, ends the dialog.
 */
#include "window/main_window.h"

#include "convert/conversion_lane.h"
#include "window/batch_panel.h"
#include "window/control_states.h"
#include "window/folder_actions.h"
#include "window/list_controller.h"
#include "window/option_boxes.h"
#include "window/player_panel.h"

namespace tarvel {
namespace {

constexpr int kTimerIntervalMs = 1000;
constexpr int kSliderSteps = 300;

}  // namespace

// The player panel is made first because the folder actions, the list controller and the batch
// panel are handed references to it or its transport. The members are declared in the same order
// and so destroyed in reverse, which lets the users of the player go before it. face_ appears
// several times, once for each interface it is passed as.
MainWindow::MainWindow(WindowFace& face, SettingsStorage& storage, ConversionLane& lane, AudioOutput& audio)
    : face_(face), storage_(storage), lane_(lane), texts_(settings_, list_, face) {
  player_ = std::make_unique<PlayerPanel>(list_, lane_.state, audio, settings_, face_, face_, face_, texts_);
  options_ = std::make_unique<OptionBoxes>(settings_, face_);
  folders_ = std::make_unique<FolderActions>(
      FolderActionParts{list_, settings_, *player_, texts_, face_, face_, face_, face_});
  listOps_ = std::make_unique<ListController>(list_, lane_.state, player_->Player(), face_, face_);
  batch_ = std::make_unique<BatchPanel>(BatchPanelParts{list_, lane_, settings_, storage_, *player_, texts_, face_,
                                                        face_, face_, face_, face_});
}

MainWindow::~MainWindow() = default;

Transport& MainWindow::Player() { return player_->Player(); }

JobState& MainWindow::Jobs() { return lane_.state; }

const ConversionResult& MainWindow::Graphs() const { return lane_.result; }

void MainWindow::OnInitDialog() {
  face_.ShowBusy("起動中");
  Player().Reset();
  // The lane belongs to the caller and may hold earlier values, so its result and job flags are
  // set here.
  lane_.result.graphValid = false;
  Jobs().abort = false;
  Jobs().batchActive = false;
  restoreFolders_ = false;

  Jobs().activity.Set("");
  texts_.SetStatus(kIdActivity, {});
  texts_.SetStatus(kIdPlayerState, {});
  list_.inputFolder.clear();
  list_.outputFolder.clear();
  texts_.Show();

  Jobs().progressPercent = 0;
  face_.SetValue(kIdFileProgress, 0);
  face_.SetValue(kIdTotalProgress, 0);
  // The range is set before the value, which has to lie within it.
  face_.SetRange(kIdPlayPosition, 0, kSliderSteps);
  face_.SetValue(kIdPlayPosition, 0);

  // The assignment fills the very object the option boxes and the player panel refer to, so they
  // work with the loaded values from here on. restoreFolders_ goes along and decides below whether
  // the saved folders are taken up.
  settings_ = LoadSettings(storage_, restoreFolders_);
  texts_.Show();
  options_->SetFromFlags();
  face_.SetChecked(kIdMatchPlayItem, settings_.matchPlay != 0);
  Player().SetMatchLevels(settings_.matchPlay != 0);

  // Done before the folders are restored, because that may enable controls again and this call
  // could undo it.
  SetEnabled(face_, kOffAtStart, false);
  face_.StartTimer(TimerId::kProgress, kTimerIntervalMs);
  face_.StartTimer(TimerId::kBlink, kTimerIntervalMs);
  face_.HideBusy();

  if (restoreFolders_) {
    // Input comes first, so the output folder is the one checked against it: of two saved folders
    // that conflict, the input folder is kept and the output folder stays empty, without a
    // message.
    folders_->OnInputFolder(true);
    folders_->OnOutputFolder(true);
    restoreFolders_ = false;
  }
  Player().ShowControls();
}

// Start's handler returns only when the run is over, so this method can be entered again from
// within it, for example for Abort.
void MainWindow::OnClicked(ControlId id) {
  if (OptionBoxes::Handles(id)) return options_->OnClicked(id);
  if (PlayerPanel::HandlesButton(id)) return player_->OnButton(id);
  switch (id) {
    case kIdStart:
      batch_->OnBnClickedStart();
      if (closing_) face_.EndDialog();  // closed during the run: its end came first
      break;
    case kIdAbort: OnAbort(); break;
    case kIdInputFolderButton: folders_->OnInputFolder(false); break;
    case kIdOutputFolderButton: folders_->OnOutputFolder(false); break;
    case kIdShuffle: listOps_->OnShuffle(); break;
    case kIdInFolderPlay:
    case kIdOutFolderPlay:
    case kIdConvPlay: player_->OnPlaySourceBox(id); break;
    case kIdMatchPlayItem: OnMatchPlayItem(); break;
    default: break;
  }
}

// The text is stored as typed, without parsing. Storing the same text twice changes nothing, which
// is why an echo of SetText is harmless.
void MainWindow::OnEditChanged(ControlId id, const std::string& text) {
  if (id == kIdTargetEdit) settings_.targetText = text;
  if (id == kIdLimitEdit) settings_.limitText = text;
}

// The run on the stack keeps its batch-active flag until its end (moments
// later): until then nothing may rebuild, sort or prune the rows it still
// writes by index.
void MainWindow::OnAbort() {
  texts_.Show();
  // Raised before the wait, so that a worker has been told to end by the time this thread waits
  // for it.
  Jobs().RaiseAbort();
  Player().OnBnClickedPlaystop();
  Jobs().WaitForWorkers();
}

void MainWindow::OnMatchPlayItem() {
  settings_.matchPlay = settings_.matchPlay ? 0 : 1;
  face_.SetChecked(kIdMatchPlayItem, settings_.matchPlay != 0);
  Player().SetMatchLevels(settings_.matchPlay != 0);
}

// Saves the settings, stops the timers, ends a worker, the player and the
// temporary files, then the dialog; a run on the stack ends first (with
// its message) and the dialog after it.
void MainWindow::OnCloseRequested() {
  // A second request can come while the first still waits for the run to unwind; it must not save,
  // clean up or end the dialog again.
  if (closing_) return;
  closing_ = true;
  SaveSettings(storage_, settings_);
  texts_.Show();
  face_.StopTimer(TimerId::kProgress);
  face_.StopTimer(TimerId::kBlink);
  Jobs().RaiseAbort();
  Jobs().WaitForWorkers();
  Player().OnBnClickedPlaystop();
  // Deleted only after the worker and the player have been ended.
  DeleteTempFiles(lane_.store.Settings().tempFolder);
  // With a run on the stack the dialog is left open here, and OnClicked ends it once the run has
  // returned. That way EndDialog is called once.
  if (!batch_->Running()) face_.EndDialog();
}

void MainWindow::OnHeaderClicked(int column) { listOps_->OnHeaderClicked(column); }

void MainWindow::OnDeleteKey() { listOps_->OnDeleteKey(); }

void MainWindow::OnRowDoubleClicked() { Player().OnListDblclk(); }

void MainWindow::OnSliderMoved(int value) { Player().OnSliderScroll(value); }

void MainWindow::OnSliderReleased() { Player().OnSliderReleased(); }

void MainWindow::OnMediaKey(MediaKey key) { player_->OnMediaKey(key); }

void MainWindow::OnEndOfPlay() { Player().OnMciNotify(); }

// The batch display comes before the player's share of the progress timer.
void MainWindow::OnTimer(TimerId id) {
  if (id == TimerId::kProgress) {
    batch_->OnProgressTimer();
    Player().OnProgressTimer();
  } else if (id == TimerId::kBlink) {
    Player().OnBlinkTimer();
  }
}

}  // namespace tarvel
