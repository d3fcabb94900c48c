#pragma once
// The list operations in the window: a header click sorts, Shuffle shuffles,
// the Delete key removes the selected rows. Sorting and deleting are refused
// while a batch runs or continuous playback is on. The selection follows
// the rows it was on.

#include <vector>

#include "filelist/list_operations.h"

namespace tarvel {

class BusyFace;
class ListFace;
class Transport;
struct JobState;

class ListController {
 public:
  ListController(FileList& list, const JobState& jobs, Transport& player, ListFace& rows, BusyFace& busy)
      : list_(list), jobs_(jobs), player_(player), rows_(rows), busy_(busy) {}

  void OnHeaderClicked(int column);
  void OnShuffle();
  void OnDeleteKey();

  const SortState& Sort() const { return sort_; }

 private:
  bool Refused() const;
  // After a reorder: selects again the rows whose old index (itemParam)
  // was selected.
  void Reselect(const std::vector<int>& oldSelected);

  FileList& list_;
  const JobState& jobs_;
  Transport& player_;
  ListFace& rows_;
  BusyFace& busy_;
  SortState sort_;
};

}  // namespace tarvel
