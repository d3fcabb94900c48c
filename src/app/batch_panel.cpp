/*
 * Drives a conversion batch from the main window. The Start handler turns the dialog's settings
 * into checked texts and options, then hands this panel to a BatchRun as the receiver of its
 * notifications; those lock the controls, move the player's row marks and refresh the list, status
 * texts and graphs. Progress inside a file takes another path: a timer handler polls the state of
 * the lane the run works on. The run occupies the handler until it is over, so timer ticks and
 * clicks get through only while events are pumped.
 */
#include "app/batch_panel.h"

#include <QCoreApplication>
#include <QProgressBar>

#include "app/control_table.h"
#include "app/file_table_model.h"
#include "app/main_dlg.h"
#include "app/prompts.h"
#include "batch/batch_run.h"
#include "texts/face_texts.h"

namespace tarvel {
namespace {

// The controls a run disables at its start and enables at its end; Abort
// goes the other way.
constexpr int kRunLocked[] = {kIdTone,      kIdHizumiMode, kIdAutoPlay, kIdAutoRecover,       kIdOverWrite,
                              kIdTargetEdit, kIdStart,     kIdLimitEdit, kIdInputFolderButton, kIdOutputFolderButton};

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Both arguments are used throughout a run and by the timer handler, so they must outlive the
// panel.
BatchPanel::BatchPanel(MainDlg& dlg, ConversionLane& lane) : dlg_(dlg), lane_(lane) {}

void BatchPanel::OnBnClickedStart() {
  if (running_) return;  // a click queued before 1001 was disabled
  // Has to precede the reads of the settings below, which would otherwise miss what was just typed
  // or ticked.
  dlg_.UpdateData(true);
  Settings& s = dlg_.SettingsRef();
  const CheckedSettings checked = CheckNumericSettings({s.gain, s.hizumiVal});
  BatchOptions options;
  options.overwrite = s.overWrite != 0;
  options.conversion.limiterOn = s.hizumiMode != 0;
  options.conversion.autoRecover = s.autoRecover != 0;
  options.conversion.tone = s.tone != 0;

  running_ = true;
  // The run gets the same lane that OnTimer101() polls. Its result is dropped, so the checked
  // texts are copied back below whatever the outcome.
  BatchRun run(dlg_.List(), *this, {&lane_});
  static_cast<void>(run.Run(checked, options));
  running_ = false;
  // A refused limit leaves the target rewritten, in memory only.
  s.gain = checked.texts.targetText;
  s.hizumiVal = checked.texts.limitText;
}

void BatchPanel::OnTimer101() {
  // Outside a batch a tick changes nothing, so the bar and activity text that RunEnded() cleared
  // stay cleared.
  if (!lane_.state.batchActive.load()) return;
  SetFileProgress(lane_.state.progressPercent.load());
  dlg_.SetStatusText(kIdActivity, QString::fromUtf8(WindowText(lane_.state.step.load())));
  dlg_.UpdateData(false);
}

void BatchPanel::SetFileProgress(int percent) {
  static_cast<QProgressBar*>(dlg_.Control(kIdFileProgress))->setValue(percent);
}

// Handles whatever is pending, not just one event, and returns without waiting for more. User
// input is included, so a click on Abort can arrive during a run, and so can a second Start, which
// running_ turns away.
void BatchPanel::PumpOne() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void BatchPanel::ShowMessage(Notice notice) {
  dlg_.Message(QString::fromUtf8(WindowText(notice)), MessageIcon::kNone);
}

bool BatchPanel::AskOkCancel(Notice question) { return dlg_.AskOkCancel(QString::fromUtf8(WindowText(question))); }

void BatchPanel::RunStarting(const NumericSettings& texts) {
  dlg_.Player().OnBnClickedPlaystop();
  Settings& s = dlg_.SettingsRef();
  // The checked texts go into the settings before SaveSettings() and UpdateData(), so what is
  // stored and what the edits show are the values this run uses.
  s.gain = texts.targetText;
  s.hizumiVal = texts.limitText;
  dlg_.SaveSettings();
  dlg_.UpdateData(false);
  for (int id : kRunLocked) dlg_.Enable(id, false);
  dlg_.Enable(kIdAbort, true);
}

void BatchPanel::RunStarted(int) {
  dlg_.Player().BatchStarting();
  dlg_.Player().ShowControls();
}

void BatchPanel::RowEntered(int row) { dlg_.Player().SetConvertRow(row); }

void BatchPanel::RowStarting(int row, int rowCount) {
  Transport& player = dlg_.Player();
  // Rows count from 0, so the first has no predecessor to clear. While the player is busy, neither
  // the previous row's mark nor the selection is touched.
  if (row > 0 && !player.PlayerBusy()) dlg_.Panel().ClearPlayRow(row - 1);
  player.ConvertMarkCleared();
  if (!player.PlayerBusy()) dlg_.Panel().SelectPlayRow(row);
  // Shown counting from 1: row 0 of 12 reads "1/12".
  dlg_.SetStatusText(kIdRowCounter, QStringLiteral("%1/%2").arg(row + 1).arg(rowCount));
  dlg_.SetStatusText(kIdFileName, Utf8(dlg_.List().rows[row].cells[kColName]));
  dlg_.UpdateData(false);
}

void BatchPanel::RowChanged(int row) {
  dlg_.Model().RowChanged(row);
  dlg_.UpdateData(false);
}

void BatchPanel::OverallProgress(int percent) {
  static_cast<QProgressBar*>(dlg_.Control(kIdTotalProgress))->setValue(percent);
}

bool BatchPanel::IsPlaying(const std::filesystem::path& output) { return dlg_.Player().IsPlayingFile(output); }

// The caption names the file whose graphs are shown.
void BatchPanel::ShowConversion(int row, const ConversionResult&, bool converted) {
  // When nothing was converted the caption keeps its earlier name; the row and the graphs are
  // refreshed either way.
  if (converted) dlg_.SetStatusText(kIdGraphFileName, Utf8(dlg_.List().rows[row].cells[kColName]));
  dlg_.Model().RowChanged(row);
  dlg_.UpdateData(false);
  dlg_.RedrawGraphs();
}

void BatchPanel::RowConverted(int row, bool firstRead, int& autoPlayState) {
  // autoPlayState is passed on by reference and not kept here, so its value from row to row lives
  // with the caller.
  dlg_.Player().RowConverted(row, firstRead, dlg_.SettingsRef().autoPlay != 0, autoPlayState);
}

void BatchPanel::RunEnded() {
  dlg_.SetStatusText(kIdActivity, QString());
  dlg_.SetStatusText(kIdFileName, QString());
  dlg_.Player().ConvertMarkCleared();
  dlg_.Player().ShowControls();
  // Only the per-file bar goes back to 0; the overall bar keeps its last value.
  SetFileProgress(0);
  dlg_.UpdateData(false);
}

void BatchPanel::RunFinished() {
  // Walks the same list RunStarting() disabled, so a control added there is both locked and
  // released.
  for (int id : kRunLocked) dlg_.Enable(id, true);
  dlg_.Enable(kIdAbort, false);
}

}  // namespace tarvel
