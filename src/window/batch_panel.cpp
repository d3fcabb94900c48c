/*
 * Starts a batch run and turns the engine's callbacks into changes of the player, the status
 * texts, the bars and the list. OnBnClickedStart keeps the BatchRun on its stack with this panel
 * as host, so the callbacks arrive before that call returns. RunStarting stores the run's texts
 * and locks the controls, and RunFinished unlocks them. The per-file bar and the activity text
 * take another path: the timer reads them from the lane's atomic state. Callbacks set their status
 * texts first and then call Show once.
 */
#include "window/batch_panel.h"

#include "batch/batch_run.h"
#include "window/control_states.h"
#include "window/face.h"
#include "window/player_panel.h"
#include "window/settings.h"
#include "window/window_texts.h"

namespace tarvel {

void BatchPanel::OnBnClickedStart() {
  if (running_) return;  // a click queued before 1001 was turned off
  Settings& s = p_.settings;
  NumericSettings texts{s.targetText, s.limitText};
  BatchOptions options;
  options.overwrite = s.overWrite != 0;
  options.conversion.limiterOn = s.hizumiMode != 0;
  options.conversion.autoRecover = s.autoRecover != 0;
  options.conversion.tone = s.tone != 0;

  // Raised before Run, because messages are handled during the run and can bring this handler in
  // again.
  running_ = true;
  BatchRun run(p_.list, *this, {&p_.lane});
  run.Run(texts, options);
  running_ = false;
  // A refused limit leaves the target rewritten, in memory only.
  s.targetText = texts.targetText;
  s.limitText = texts.limitText;
}

void BatchPanel::OnProgressTimer() {
  // The timer may tick outside a run; returning here keeps it from overwriting the bar and the
  // activity text that RunEnded clears.
  if (!p_.lane.state.batchActive.load()) return;
  p_.controls.SetValue(kIdFileProgress, p_.lane.state.progressPercent.load());
  p_.texts.SetStatus(kIdActivity, p_.lane.state.activity.Get());
  p_.texts.Show();
}

// The qualified name reaches the free function; without it the call would find this member, which
// takes no arguments.
void BatchPanel::SaveSettings() { tarvel::SaveSettings(p_.storage, p_.settings); }

Pump& BatchPanel::WorkerPump() { return p_.pump.WorkerPump(); }

void BatchPanel::PumpOne() { p_.pump.PumpOne(); }

void BatchPanel::ShowMessage(const std::string& text) { p_.prompts.Message(text, MessageIcon::kNone); }

bool BatchPanel::AskOkCancel(const std::string& text) { return p_.prompts.AskOkCancel(text); }

void BatchPanel::RunStarting(const NumericSettings& texts) {
  p_.player.Player().OnBnClickedPlaystop();
  // Both texts must be in the settings before SaveSettings, which stores the settings as they
  // stand.
  p_.settings.targetText = texts.targetText;
  p_.settings.limitText = texts.limitText;
  SaveSettings();
  p_.texts.Show();
  LockForRun(p_.controls, true);
}

void BatchPanel::RunStarted(int) {
  p_.player.Player().BatchStarting();
  p_.player.Player().ShowControls();
}

void BatchPanel::RowEntered(int row) { p_.player.Player().SetConvertRow(row); }

void BatchPanel::RowStarting(int row, int rowCount) {
  Transport& player = p_.player.Player();
  // Row 0 has no row before it to clear. While the player is busy, neither the clearing nor the
  // selection below happens, so the batch does not move the play row under it.
  if (row > 0 && !player.PlayerBusy()) p_.player.ClearPlayRow(row - 1);
  player.ConvertMarkCleared();
  if (!player.PlayerBusy()) p_.player.SelectPlayRow(row);
  // Rows count from 0 and the counter from 1: row 2 of 10 shows "3/10".
  p_.texts.SetStatus(kIdRowCounter, std::to_string(row + 1) + "/" + std::to_string(rowCount));
  p_.texts.SetStatus(kIdFileName, p_.list.rows[row].cells[kColName]);
  p_.texts.Show();
}

void BatchPanel::RowChanged(int row) {
  p_.rows.RowChanged(row);
  p_.texts.Show();
}

void BatchPanel::OverallProgress(int percent) { p_.controls.SetValue(kIdTotalProgress, percent); }

bool BatchPanel::IsPlaying(const std::filesystem::path& output) { return p_.player.Player().IsPlayingFile(output); }

// The caption names the file whose graphs are shown.
void BatchPanel::ShowConversion(int row, const ConversionResult&, bool converted) {
  // Without a conversion the caption keeps its earlier name, while the row and the graphs are
  // still refreshed.
  if (converted) p_.texts.SetStatus(kIdGraphFileName, p_.list.rows[row].cells[kColName]);
  p_.rows.RowChanged(row);
  p_.texts.Show();
  p_.graphs.RedrawGraphs();
}

void BatchPanel::RowConverted(int row, bool firstRead, AutoPlayState& autoPlayState) {
  p_.player.Player().RowConverted(row, firstRead, p_.settings.autoPlay != 0, autoPlayState);
}

void BatchPanel::RunEnded() {
  p_.texts.SetStatus(kIdActivity, {});
  p_.texts.SetStatus(kIdFileName, {});
  p_.player.Player().ConvertMarkCleared();
  p_.player.Player().ShowControls();
  p_.controls.SetValue(kIdFileProgress, 0);
  p_.texts.Show();
}

void BatchPanel::RunFinished() { LockForRun(p_.controls, false); }

}  // namespace tarvel
