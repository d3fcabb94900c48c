/*
 * Connects the player's transport with the window in both directions. Buttons, media keys and
 * play-source boxes become calls to the transport, which calls back into this panel to change
 * controls, rows and texts or to pump events. The play-source flags live in the settings and are
 * lent to the transport as a PlayChoice.
 */
#include "window/player_panel.h"

#include "window/control_states.h"
#include "window/face.h"
#include "window/settings.h"
#include "window/window_texts.h"

namespace tarvel {

// The transport is built from device_ and from this panel, which it calls back. Members are built
// in the order the class declares them, so device_ must stand before transport_ there.
PlayerPanel::PlayerPanel(FileList& list, const JobState& jobs, AudioOutput& output, Settings& settings,
                         ControlFace& controls, ListFace& rows, PumpFace& pump, WindowTexts& texts)
    : settings_(settings),
      controls_(controls),
      rows_(rows),
      pump_(pump),
      texts_(texts),
      device_(output),
      transport_(list, jobs, device_, *this) {}

bool PlayerPanel::HandlesButton(ControlId id) {
  return id == kIdPlay || id == kIdPlayStop || id == kIdPlaySkip || id == kIdPlayBack;
}

void PlayerPanel::OnButton(ControlId id) {
  switch (id) {
    case kIdPlay: transport_.OnBnClickedPlay(); break;
    case kIdPlayStop: transport_.OnBnClickedPlaystop(); break;
    case kIdPlaySkip: transport_.OnBnClickedPlaySkip(); break;
    case kIdPlayBack: transport_.OnBnClickedPlayBack(); break;
    default: break;
  }
}

void PlayerPanel::OnMediaKey(MediaKey key) {
  // A key that arrives while an earlier one is still being handled, as can happen when events are
  // pumped, is dropped, not queued.
  if (mediaKeyGuard_ || transport_.TransportBusy()) return;
  mediaKeyGuard_ = true;
  switch (key) {
    case MediaKey::kNext: transport_.OnBnClickedPlaySkip(); break;
    case MediaKey::kStop: transport_.OnBnClickedPlaystop(); break;
    case MediaKey::kPrevious: transport_.OnBnClickedPlayBack(); break;
  }
  mediaKeyGuard_ = false;
}

// The transport works on a copy of the three flags, and the copy is written back, so the settings
// end up with the choice it settled on.
void PlayerPanel::SelectPlaySource() {
  PlayChoice choice{settings_.infolderPlay, settings_.outfolderPlay, settings_.convPlay};
  transport_.SelectPlaySource(choice);
  settings_.infolderPlay = choice.inFolder;
  settings_.outfolderPlay = choice.outFolder;
  settings_.convPlay = choice.converted;
}

void PlayerPanel::OnPlaySourceBox(ControlId id) {
  // Every id but the first two lands on convPlay, so callers must pass only the three play-source
  // ids, as MainWindow::OnClicked does.
  std::int8_t& flag = id == kIdInFolderPlay    ? settings_.infolderPlay
                      : id == kIdOutFolderPlay ? settings_.outfolderPlay
                                               : settings_.convPlay;
  flag = flag ? 0 : 1;
  controls_.SetChecked(id, flag != 0);
  SelectPlaySource();
}

// User input is handled in here, so other event handlers may run before this returns.
void PlayerPanel::PumpOne() { pump_.PumpOne(); }

void PlayerPanel::ShowControls(const PlayerControls& c) { ShowPlayerControls(controls_, c); }

void PlayerPanel::DisableTransportButtons() { SetEnabled(controls_, kTransportBusyOff, false); }

void PlayerPanel::DisableSlider() { controls_.SetEnabled(kIdPlayPosition, false); }

void PlayerPanel::EnableList(bool on) { controls_.SetEnabled(kIdFileList, on); }

// Sets only the boxes; the flags in the settings are written by SelectPlaySource.
void PlayerPanel::ShowPlayChoice(const PlayChoice& choice) {
  controls_.SetChecked(kIdInFolderPlay, choice.inFolder != 0);
  controls_.SetChecked(kIdOutFolderPlay, choice.outFolder != 0);
  controls_.SetChecked(kIdConvPlay, choice.converted != 0);
}

void PlayerPanel::SelectPlayRow(int row) { rows_.SelectPlayRow(row); }

void PlayerPanel::ClearPlayRow(int row) { rows_.ClearPlayRow(row); }

// The face lists the rows ascending, so the front is the topmost: with rows 3 and 7 selected the
// result is 3, and with none it is -1.
int PlayerPanel::FirstSelectedRow() const {
  const std::vector<int> selected = rows_.SelectedRows();
  return selected.empty() ? -1 : selected.front();
}

void PlayerPanel::RowImagesChanged(int row) { rows_.RowChanged(row); }

void PlayerPanel::SetPlayText(const std::string& text) { texts_.SetStatus(kIdPlayerText, text); }

void PlayerPanel::SetPlayState(const std::string& text) { texts_.SetStatus(kIdPlayerState, text); }

void PlayerPanel::SetSlider(int value) { controls_.SetValue(kIdPlayPosition, value); }

void PlayerPanel::UpdateData() { texts_.Show(); }

}  // namespace tarvel
