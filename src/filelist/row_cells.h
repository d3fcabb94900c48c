#pragma once
// A row's cells as the window's list shows them (and sorts by): the text
// columns as they stand, the figures with their fixed decimals, the result
// in the words the face chooses.

#include <optional>
#include <string>

#include "filelist/file_row.h"

namespace tarvel {

// The text a face shows for an outcome.
using OutcomeText = const char* (*)(Outcome);

// True for the six columns made from the figures.
bool IsFigureColumn(int column);
// A figure column's cell: "%.1f" for levels and gains, "%.3f" for the
// distortion, "%.4f" for the repair; empty without the figure.
std::string FigureCell(const RowFigures& figures, int column);
// The figure as its cell shows it (89.04 shows and reads back as 89.0);
// nothing for an empty cell or one that is not a finite number.
std::optional<double> ShownFigure(const RowFigures& figures, int column);
// Any column's cell; an empty text for a column outside 0..11.
std::string CellText(const FileRow& row, int column, OutcomeText resultText);

}  // namespace tarvel
