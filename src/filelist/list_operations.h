#pragma once
// Reordering and pruning the file list after it was built: sort by a
// column, shuffle, remove selected rows. Only the rows change; no file on
// disk is touched. Refusing these while a batch runs or continuous playback
// is on is the window's business.

#include <cstdint>
#include <string_view>
#include <vector>

#include "filelist/file_row.h"
#include "filelist/row_cells.h"

namespace tarvel {

enum class SortDirection : int { kAscending = 1, kDescending = 2 };

struct SortState {
  int column = 0;
  SortDirection direction = SortDirection::kAscending;
};

// Orders two UTF-8 texts by their UTF-16 code units (case-sensitive, no
// locale): negative, zero or positive. Bytes that are not valid UTF-8 order
// as lone low surrogates, so every text has a stable place.
int CompareUtf16(std::string_view a, std::string_view b);

// A header click: flips the direction (whatever column was clicked), makes
// `column` the sort column, numbers the rows in itemParam and sorts them by
// the texts of that column as they stood (the results in the words of
// `resultText`). Rows with equal texts keep their order. A column outside
// 0..11 leaves the rows as they are.
void SortByColumn(FileList& list, SortState& state, int column, OutcomeText resultText);

// A uniform shuffle driven by `seed`; the same seed and the same list give
// the same order. Sets the sort column to 0 and numbers the rows.
void ShuffleRows(FileList& list, SortState& state, std::uint32_t seed);

// The seed a shuffle uses: the current time in whole seconds.
std::uint32_t ShuffleSeedNow();

// Removes the rows whose index is listed (duplicates and indexes out of
// range are ignored). Returns the number removed.
int DeleteRows(FileList& list, const std::vector<int>& selected);

}  // namespace tarvel
