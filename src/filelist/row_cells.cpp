/*
 * Makes the text of a list cell from a row. A small table ties each figure column to its member in
 * RowFigures and its number of decimals. Other columns come from the row's stored texts, except
 * the result, which the caller's function puts into words.
 */
#include "filelist/row_cells.h"

#include "level/number_text.h"

namespace tarvel {
namespace {

struct FigureColumn {
  int column;
  std::optional<double> RowFigures::*figure;
  int decimals;
};

constexpr FigureColumn kFigureColumns[] = {
    {kColInputDb, &RowFigures::inputDb, 1},       {kColOutputDb, &RowFigures::outputDb, 1},
    {kColDistortion, &RowFigures::distortion, 3}, {kColRepair, &RowFigures::repair, 4},
    {kColLowGain, &RowFigures::lowGain, 1},       {kColHighGain, &RowFigures::highGain, 1},
};

const FigureColumn* FigureColumnOf(int column) {
  for (const FigureColumn& c : kFigureColumns) {
    if (c.column == column) return &c;
  }
  return nullptr;
}

}  // namespace

bool IsFigureColumn(int column) { return FigureColumnOf(column) != nullptr; }

std::string FigureCell(const RowFigures& figures, int column) {
  const FigureColumn* c = FigureColumnOf(column);
  // The null check must come first, as the figure is reached through c.
  if (c == nullptr || !(figures.*(c->figure))) return {};
  return FixedText(*(figures.*(c->figure)), c->decimals);
}

std::optional<double> ShownFigure(const RowFigures& figures, int column) {
  // Reading the cell's text back applies exactly the rounding that the list shows.
  return WholeNumber(FigureCell(figures, column));
}

std::string CellText(const FileRow& row, int column, OutcomeText resultText) {
  if (column < 0 || column >= kColumnCount) return {};
  if (column == kColResult) return row.outcome ? resultText(*row.outcome) : "";
  if (IsFigureColumn(column)) return FigureCell(row.figures, column);
  return row.cells[static_cast<std::size_t>(column)];
}

}  // namespace tarvel
