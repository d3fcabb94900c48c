#pragma once
// The list operations in the window: a header click sorts, Shuffle shuffles,
// the Delete key removes the selected rows. Sorting and deleting are refused
// while a batch runs or continuous playback is on.

#include <QObject>
#include <vector>

#include "filelist/list_operations.h"

namespace tarvel {

class MainDlg;

class ListController : public QObject {
  Q_OBJECT
 public:
  explicit ListController(MainDlg& dlg);

  void OnHeaderClicked(int column);
  void OnShuffle();
  void OnDeleteKey();

  const SortState& Sort() const { return sort_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Refused() const;
  std::vector<int> SelectedRows() const;
  // Selects again the rows whose old index (itemParam) was selected.
  void Reselect(const std::vector<int>& oldSelected);

  MainDlg& dlg_;
  SortState sort_;
};

}  // namespace tarvel
