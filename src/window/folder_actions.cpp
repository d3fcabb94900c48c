/*
 * Takes on an input or output folder, picked by the user or restored from the settings. Both
 * handlers run the same course: folder buttons off, chooser, busy popup, conflict check against
 * the other folder, the change to the list, and last EnableAfter, which turns the buttons on
 * again. A cancelled or refused choice skips the change but still goes through the closing steps.
 */
#include "window/folder_actions.h"

#include "batch/batch_texts.h"
#include "filelist/folder_relation.h"
#include "filelist/folder_scan.h"
#include "window/face.h"
#include "window/player_panel.h"
#include "window/settings.h"
#include "window/window_texts.h"

namespace tarvel {
namespace {

constexpr const char* kBuilding = "リスト作成中";

// The same folder, however spelled, or one inside the other: outputs
// could replace input files. An empty folder (not chosen yet) conflicts
// with nothing.
bool Conflict(const std::filesystem::path& candidate, const std::filesystem::path& other) {
  return !other.empty() && NestedFolders(candidate, other);
}

}  // namespace

// A cancel returns false and leaves chosenFolder_ at its earlier value, so the caller must not
// read it then. Restoring returns true without setting it either, which is why the callers take
// the path from the settings in that case.
bool FolderActions::Choose(const std::string& savedFolder, bool restoring) {
  if (restoring) return true;
  auto chosen = p_.prompts.ChooseFolder(PathFromUtf8(savedFolder));
  if (!chosen) return false;
  chosenFolder_ = *chosen;
  return true;
}

void FolderActions::OnInputFolder(bool restoring) {
  p_.controls.SetEnabled(kIdInputFolderButton, false);
  p_.controls.SetEnabled(kIdOutputFolderButton, false);
  const bool take = Choose(p_.settings.readPath, restoring);
  p_.busy.ShowBusy(kBuilding);
  if (take) {
    const std::filesystem::path candidate = restoring ? PathFromUtf8(p_.settings.readPath) : chosenFolder_;
    // Checked before anything is cleared, so a refused folder leaves the rows and both folders as
    // they were.
    if (Conflict(candidate, p_.list.outputFolder)) {
      if (!restoring) p_.prompts.Message(kSameInputFolderMessage, MessageIcon::kWarning);
    } else {
      RebuildList(candidate, restoring);
    }
  }
  EnableAfter(false);
  p_.texts.Show();
  p_.busy.HideBusy();
}

void FolderActions::RebuildList(const std::filesystem::path& folder, bool restoring) {
  Transport& player = p_.player.Player();
  FileList& list = p_.list;
  // Playback stops while the old rows still exist. The face is then told at once that the list is
  // empty, because it reads the rows whenever it paints, and the scan below lets it paint.
  player.OnBnClickedPlaystop();
  list.rows.clear();
  p_.rows.RowsReset();
  p_.texts.SetStatus(kIdRowCounter, {});
  list.inputFolder = folder;
  if (!restoring) {
    p_.settings.readPath = Utf8FromPath(folder);
    p_.player.SelectPlaySource();
  }
  ScanFolder(list, list.inputFolder, "*.wav", nullptr, [this] { p_.busy.KeepPainted(); });
  player.PlayMarkCleared();
  RefreshOutputTimes(list);
  p_.rows.RowsReset();
  player.ResetQueue(true);
  player.ShowControls();
}

void FolderActions::OnOutputFolder(bool restoring) {
  p_.controls.SetEnabled(kIdInputFolderButton, false);
  p_.controls.SetEnabled(kIdOutputFolderButton, false);
  const bool take = Choose(p_.settings.wrPath, restoring);
  p_.busy.ShowBusy(kBuilding);
  if (take) {
    FileList& list = p_.list;
    const std::filesystem::path candidate = restoring ? PathFromUtf8(p_.settings.wrPath) : chosenFolder_;
    if (!Conflict(candidate, list.inputFolder)) {
      list.outputFolder = candidate;
      if (!restoring) p_.settings.wrPath = Utf8FromPath(candidate);
      RefreshOutputTimes(list);
      p_.rows.RowsReset();
      p_.player.Player().ResetQueue(true);
      if (!restoring) p_.player.SelectPlaySource();
    } else if (!restoring) {
      p_.prompts.Message(kSameOutputFolderMessage, MessageIcon::kWarning);
    }
  }
  EnableAfter(true);
  p_.texts.Show();
  p_.busy.HideBusy();
}

// Only the output folder's handler passes true; for an input folder that was taken, RebuildList
// has already stopped the player.
void FolderActions::EnableAfter(bool stopPlayer) {
  p_.controls.SetEnabled(kIdInputFolderButton, true);
  p_.controls.SetEnabled(kIdOutputFolderButton, true);
  // With one folder still empty, Start is left as it was. At start-up the input folder is restored
  // while the output folder is empty and ends here, so only the second restore can enable Start.
  if (p_.list.inputFolder.empty() || p_.list.outputFolder.empty()) return;
  if (stopPlayer) p_.player.Player().OnBnClickedPlaystop();
  p_.controls.SetEnabled(kIdStart, true);
  p_.controls.SetEnabled(kIdAbort, false);
  p_.player.SelectPlaySource();
  p_.player.Player().ShowControls();
}

}  // namespace tarvel
