/*
 * Reorders or prunes the file list while the selection and the player's queue keep up with it. The
 * selection is read before the rows change, since RowsReset drops it; sorting and shuffling then
 * bring it back through Reselect. Shuffling and deleting also reset the player's queue.
 */
#include "window/list_controller.h"

#include <algorithm>

#include "jobs/job_state.h"
#include "player/transport.h"
#include "window/face.h"

namespace tarvel {

bool ListController::Refused() const { return jobs_.batchActive.load() || player_.ContinuousPlay(); }

void ListController::Reselect(const std::vector<int>& oldSelected) {
  if (oldSelected.empty()) return;
  std::vector<int> rows;
  for (int i = 0; i < list_.RowCount(); ++i) {
    // The search needs oldSelected ascending, as SelectedRows delivers it. If row 5 was selected
    // and now sits at 2, rows[2].itemParam is 5, so 2 is selected.
    if (std::binary_search(oldSelected.begin(), oldSelected.end(), list_.rows[i].itemParam)) rows.push_back(i);
  }
  rows_.SelectRows(rows);
}

void ListController::OnHeaderClicked(int column) {
  if (Refused()) return;
  busy_.ShowBusy("ソート中");
  const std::vector<int> selected = rows_.SelectedRows();
  SortByColumn(list_, sort_, column);
  rows_.RowsReset();
  Reselect(selected);
  busy_.HideBusy();
}

void ListController::OnShuffle() {
  busy_.ShowBusy("シャッフル中");
  const std::vector<int> selected = rows_.SelectedRows();
  ShuffleRows(list_, sort_, ShuffleSeedNow());
  rows_.RowsReset();
  Reselect(selected);
  player_.ResetQueue(true);
  busy_.HideBusy();
}

void ListController::OnDeleteKey() {
  if (Refused()) return;
  if (list_.RowCount() == 0) return;
  busy_.ShowBusy("削除中");
  // Taken before the stop, which unselects the player's row: the rows the
  // user selected are the ones removed.
  const std::vector<int> selected = rows_.SelectedRows();
  player_.OnBnClickedPlaystop();
  DeleteRows(list_, selected);
  rows_.RowsReset();
  player_.ResetQueue(false);
  player_.ShowControls();
  busy_.HideBusy();
}

}  // namespace tarvel
