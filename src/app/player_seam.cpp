/*
 * Sets the player controls for a window that plays nothing, resets the queue numbers and flips the
 * play-source flags. Whether a batch is active comes from the shared job state.
 */
#include "app/player_seam.h"

#include <QAbstractButton>

#include "app/control_table.h"
#include "app/main_dlg.h"
#include "jobs/job_state.h"

namespace tarvel {

void IdlePlayer::UpdateControls() {
  // ContinuousPlay is false in this class, so only a running batch turns these three off, and the
  // source boxes below stay enabled.
  const bool free = !state_.batchActive.load() && !ContinuousPlay();
  for (int id : {kIdShuffle, kIdInputFolderButton, kIdOutputFolderButton}) dlg_.Enable(id, free);
  for (int id : {kIdInFolderPlay, kIdOutFolderPlay, kIdConvPlay}) dlg_.Enable(id, !ContinuousPlay());
  dlg_.Enable(kIdPlayPosition, false);  // never playing
  dlg_.Enable(kIdPlayStop, true);
  // Nothing can be played yet: back, skip and play stay off.
  for (int id : {kIdPlayBack, kIdPlaySkip, kIdPlay}) dlg_.Enable(id, false);
}

void IdlePlayer::ResetQueue(bool playRowToo) {
  convertedFirst_ = 0;
  // Last before first marks an empty range: -1 - 0 + 1 gives 0 entries.
  convertedLast_ = -1;
  if (playRowToo) playRow_ = 0;
}

void IdlePlayer::OnPlaySourceBox(int id) {
  Settings& s = dlg_.SettingsRef();
  std::int8_t* flag = id == kIdInFolderPlay    ? &s.infolderPlay
                      : id == kIdOutFolderPlay ? &s.outfolderPlay
                      : id == kIdConvPlay      ? &s.convPlay
                                               : nullptr;
  if (!flag) return;
  *flag = *flag ? 0 : 1;
  if (auto* box = qobject_cast<QAbstractButton*>(dlg_.Control(id))) box->setChecked(*flag != 0);
}

}  // namespace tarvel
