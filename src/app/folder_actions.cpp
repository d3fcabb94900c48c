/*
 * Lets the user pick, or start-up restore, the input and the output folder. Both handlers follow
 * one sequence: lock the two buttons, get a candidate path through Choose, test it against the
 * other folder, apply it, and finish in EnableAfter. They share the dialog's FileList, where an
 * empty path means a folder is still unset. A new input folder replaces the rows, while a new
 * output folder keeps them and only refreshes their output times.
 */
#include "app/folder_actions.h"

#include "app/busy_popup.h"
#include "app/control_table.h"
#include "app/file_table_model.h"
#include "app/main_dlg.h"
#include "app/prompts.h"
#include "texts/face_texts.h"
#include "filelist/folder_relation.h"
#include "filelist/folder_scan.h"

namespace tarvel {
namespace {

const QString kBuilding = QStringLiteral("リスト作成中");

// The same folder, however spelled, or one inside the other: outputs
// could replace input files. An empty folder (not chosen yet) conflicts
// with nothing.
bool Conflict(const std::filesystem::path& candidate, const std::filesystem::path& other) {
  return !other.empty() && NestedFolders(candidate, other);
}

}  // namespace

// While restoring it returns true without touching chosenFolder_, so the caller must read the path
// from the settings. After a cancel chosenFolder_ still holds an earlier choice and must not be
// used.
bool FolderActions::Choose(const std::string& savedFolder) {
  if (dlg_.RestoreFolders()) return true;
  auto chosen = dlg_.Ask().BrowseForFolder(&dlg_, PathFromUtf8(savedFolder));
  if (!chosen) return false;
  chosenFolder_ = *chosen;
  return true;
}

void FolderActions::OnInputFolder() {
  dlg_.UpdateData(true);
  // Neither button can start a second choice while the browser is open. No path returns early, so
  // EnableAfter always unlocks them.
  dlg_.Enable(kIdInputFolderButton, false);
  dlg_.Enable(kIdOutputFolderButton, false);
  const bool restoring = dlg_.RestoreFolders();
  const bool take = Choose(dlg_.SettingsRef().readPath);
  dlg_.Busy().ShowBusy(kBuilding);
  if (take) {
    const std::filesystem::path candidate =
        restoring ? PathFromUtf8(dlg_.SettingsRef().readPath) : chosenFolder_;
    // A refused folder leaves list and settings as they were. Only a choice made by the user gets
    // the warning; a restored one is dropped silently.
    if (Conflict(candidate, dlg_.List().outputFolder)) {
      if (!restoring) {
        dlg_.Message(QString::fromUtf8(WindowText(Notice::SameInputFolder)), MessageIcon::kWarning);
      }
    } else {
      RebuildList(candidate, restoring);
    }
  }
  EnableAfter(false);
  dlg_.UpdateData(false);
  dlg_.Busy().HideBusy();
}

void FolderActions::RebuildList(const std::filesystem::path& folder, bool restoring) {
  Transport& player = dlg_.Player();
  FileList& list = dlg_.List();
  // Playback stops before the rows it plays from are cleared.
  player.OnBnClickedPlaystop();
  list.rows.clear();
  // The table has to forget the old rows now, because the scan below keeps the window painted
  // while the list is being refilled.
  dlg_.Model().Reset();
  dlg_.SetStatusText(kIdRowCounter, QString());
  list.inputFolder = folder;
  if (!restoring) {
    dlg_.SettingsRef().readPath = Utf8FromPath(folder);
    dlg_.Panel().SelectPlaySource();
  }
  ScanFolder(list, list.inputFolder, "*.wav", nullptr, [this] { dlg_.Busy().KeepPainted(); });
  player.PlayMarkCleared();
  RefreshOutputTimes(list);
  // The second reset shows the scanned rows, with their output times already filled in.
  dlg_.Model().Reset();
  player.ResetQueue(true);
  player.ShowControls();
}

void FolderActions::OnOutputFolder() {
  dlg_.UpdateData(true);
  dlg_.Enable(kIdInputFolderButton, false);
  dlg_.Enable(kIdOutputFolderButton, false);
  const bool restoring = dlg_.RestoreFolders();
  const bool take = Choose(dlg_.SettingsRef().wrPath);
  dlg_.Busy().ShowBusy(kBuilding);
  if (take) {
    FileList& list = dlg_.List();
    const std::filesystem::path candidate =
        restoring ? PathFromUtf8(dlg_.SettingsRef().wrPath) : chosenFolder_;
    if (!Conflict(candidate, list.inputFolder)) {
      list.outputFolder = candidate;
      if (!restoring) dlg_.SettingsRef().wrPath = Utf8FromPath(candidate);
      RefreshOutputTimes(list);
      dlg_.Model().Reset();
      dlg_.Player().ResetQueue(true);
      if (!restoring) dlg_.Panel().SelectPlaySource();
    } else if (!restoring) {
      dlg_.Message(QString::fromUtf8(WindowText(Notice::SameOutputFolder)), MessageIcon::kWarning);
    }
  }
  EnableAfter(true);
  dlg_.UpdateData(false);
  dlg_.Busy().HideBusy();
}

// Start becomes available only once both folders are set. The input side passes false because
// RebuildList has already stopped the player.
void FolderActions::EnableAfter(bool stopPlayer) {
  dlg_.Enable(kIdInputFolderButton, true);
  dlg_.Enable(kIdOutputFolderButton, true);
  const FileList& list = dlg_.List();
  if (list.inputFolder.empty() || list.outputFolder.empty()) return;
  if (stopPlayer) dlg_.Player().OnBnClickedPlaystop();
  dlg_.Enable(kIdStart, true);
  dlg_.Enable(kIdAbort, false);
  dlg_.Panel().SelectPlaySource();
  dlg_.Player().ShowControls();
}

}  // namespace tarvel
