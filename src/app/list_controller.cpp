/*
 * Reorders or shortens the file list on a header click, Shuffle or the Delete key. Each operation
 * notes the selected row numbers, changes the rows, then resets the model. Sorting and shuffling
 * then find the noted rows again by their old index, while deleting uses the numbers to choose
 * what goes.
 */
#include "app/list_controller.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTableView>
#include <algorithm>

#include "app/busy_popup.h"
#include "app/file_table_model.h"
#include "app/main_dlg.h"
#include "texts/face_texts.h"
#include "jobs/job_state.h"

namespace tarvel {

ListController::ListController(MainDlg& dlg) : dlg_(dlg) {
  // The filter sees the table's key presses before the table does.
  dlg_.Table().installEventFilter(this);
}

bool ListController::Refused() const {
  return dlg_.Jobs().batchActive.load() || dlg_.Player().ContinuousPlay();
}

std::vector<int> ListController::SelectedRows() const {
  std::vector<int> rows;
  if (auto* selection = dlg_.Table().selectionModel()) {
    for (const QModelIndex& index : selection->selectedRows()) rows.push_back(index.row());
  }
  // Reselect searches these numbers with a binary search, which needs ascending order.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// If rows 1 and 3 were selected and old row 3 is now first, row 0 carries itemParam 3 and is
// selected. This must run after the reorder and the model reset, because it builds its indexes
// from the new positions.
void ListController::Reselect(const std::vector<int>& oldSelected) {
  QItemSelectionModel* selection = dlg_.Table().selectionModel();
  if (!selection || oldSelected.empty()) return;
  const FileList& list = dlg_.List();
  QItemSelection rows;
  for (int i = 0; i < list.RowCount(); ++i) {
    if (std::binary_search(oldSelected.begin(), oldSelected.end(), list.rows[i].itemParam)) {
      rows.select(dlg_.Model().index(i, 0), dlg_.Model().index(i, kColumnCount - 1));
    }
  }
  selection->select(rows, QItemSelectionModel::ClearAndSelect);
}

void ListController::OnHeaderClicked(int column) {
  if (Refused()) return;
  dlg_.Busy().ShowBusy(QStringLiteral("ソート中"));
  const std::vector<int> selected = SelectedRows();
  SortByColumn(dlg_.List(), sort_, column, &WindowText);
  dlg_.Model().Reset();
  Reselect(selected);
  dlg_.Busy().HideBusy();
}

void ListController::OnShuffle() {
  dlg_.Busy().ShowBusy(QStringLiteral("シャッフル中"));
  const std::vector<int> selected = SelectedRows();
  ShuffleRows(dlg_.List(), sort_, ShuffleSeedNow());
  dlg_.Model().Reset();
  Reselect(selected);
  dlg_.Player().ResetQueue(true);
  dlg_.Busy().HideBusy();
}

void ListController::OnDeleteKey() {
  if (Refused()) return;
  // An empty list ends here, before the popup shows or the player is stopped.
  if (dlg_.List().RowCount() == 0) return;
  dlg_.Busy().ShowBusy(QStringLiteral("削除中"));
  // Taken before the stop, which unselects the player's row: the rows the
  // user selected are the ones removed.
  const std::vector<int> selected = SelectedRows();
  dlg_.Player().OnBnClickedPlaystop();
  DeleteRows(dlg_.List(), selected);
  dlg_.Model().Reset();
  dlg_.Player().ResetQueue(false);
  dlg_.Player().ShowControls();
  dlg_.Busy().HideBusy();
}

bool ListController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &dlg_.Table() && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    OnDeleteKey();
    // Swallows the key, so the table does not handle it as well.
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tarvel
