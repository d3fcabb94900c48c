#include "filelist/row_cells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarvel {
namespace {

const char* Named(Outcome outcome) { return outcome == Outcome::Ok ? "OK" : "other"; }

// The digits of the cells, and the number a report or the
// player reads back from them.
TEST(RowCells, FiguresShowWithTheirColumnsDecimals) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    int column;
    std::optional<double> figure;
    const char* cell;
    std::optional<double> shown;
  } cases[] = {
      {kColInputDb, 82.649999, "82.6", 82.6},
      {kColOutputDb, 89.05, "89.0", 89.0},  // 89.05 is 89.04999... as a double
      {kColOutputDb, -inf, "-inf", std::nullopt},
      {kColDistortion, 0.0, "0.000", 0.0},
      {kColDistortion, 12.3456, "12.346", 12.346},
      {kColRepair, 0.00314159, "0.0031", 0.0031},
      {kColLowGain, 1.0, "1.0", 1.0},
      {kColHighGain, 2.96, "3.0", 3.0},
      {kColHighGain, std::nullopt, "", std::nullopt},
      {kColName, 1.0, "", std::nullopt},  // not a figure column
  };
  for (const Case& c : cases) {
    FileRow row;
    // The same figure in every figure column: each column shows it its own way.
    row.figures = {c.figure, c.figure, c.figure, c.figure, c.figure, c.figure};
    EXPECT_EQ(FigureCell(row.figures, c.column), c.cell) << c.column;
    EXPECT_EQ(ShownFigure(row.figures, c.column), c.shown) << c.column;
    EXPECT_EQ(CellText(row, c.column, &Named), c.cell) << c.column;
  }
}

TEST(RowCells, TextColumnsStandAndTheResultIsTheFacesWord) {
  FileRow row;
  row.cells[kColName] = "a.wav";
  row.cells[kColResult] = "ignored";  // the result column is made from the outcome
  EXPECT_EQ(CellText(row, kColName, &Named), "a.wav");
  EXPECT_EQ(CellText(row, kColResult, &Named), "");
  row.outcome = Outcome::Ok;
  EXPECT_EQ(CellText(row, kColResult, &Named), "OK");
  row.outcome = Outcome::Aborted;
  EXPECT_EQ(CellText(row, kColResult, &Named), "other");
  EXPECT_EQ(CellText(row, -1, &Named), "");
  EXPECT_EQ(CellText(row, kColumnCount, &Named), "");
}

}  // namespace
}  // namespace tarvel
