// The graphs drawn with GDI into a bitmap: white inside the etched edge
// only, each bucket's stroke in the side's colour over exactly the rows the
// geometry gives, the axes and labels in black, nothing drawn for silence.

#include <windows.h>

#include <gtest/gtest.h>

#include "canvas.h"
#include "display/graph_geometry.h"
#include "win32/graph_painter.h"

using namespace tarvel;
using tarvel::win32::GraphData;
using tarvel::win32::PaintGraph;
using tarvel::testing::Canvas;
using tarvel::testing::kMarker;

namespace {

constexpr int kWidth = 126;  // a frame of 84 x 65 dialog units at 6 x 12
constexpr int kHeight = 97;

}  // namespace

TEST(GraphPainter, BeforeAnyConversionWhiteInsideTheEdgeAxesAndLabels) {
  Canvas c(kWidth, kHeight);
  PaintGraph(c.dc(), kWidth, kHeight, GraphData{});
  EXPECT_EQ(c.At(0, 0), kMarker);
  EXPECT_EQ(c.At(1, 1), RGB(255, 255, 255));
  EXPECT_EQ(c.At(kWidth - 3, kHeight - 3), RGB(255, 255, 255));
  EXPECT_EQ(c.At(kWidth - 2, kHeight - 2), kMarker);
  EXPECT_EQ(c.At(kWidth - 2, 5), kMarker);

  const GraphGeometry g = ComputeGraphGeometry(kWidth, kHeight);
  EXPECT_EQ(c.At(g.x0 + 20, g.middleY), RGB(0, 0, 0));  // time axis
  EXPECT_EQ(c.At(g.x0, g.middleY + 10), RGB(0, 0, 0));  // level axis
  EXPECT_EQ(c.At(g.x0, g.topY), RGB(255, 255, 255));    // a line-to leaves its end
  EXPECT_EQ(c.Count(tarvel::win32::kBeforeColour), 0);
  // Some black of the labels beside the axes.
  int label = 0;
  for (int y = g.topY; y < g.topY + 8; ++y)
    for (int x = g.x0 + 3; x < g.x0 + 30; ++x) label += c.At(x, y) == RGB(0, 0, 0);
  EXPECT_GT(label, 0);
}

TEST(GraphPainter, StrokesCoverTheRowsOfTheGeometryInTheSidesColour) {
  GraphBuffer maxima{};
  GraphBuffer minima{};
  // Column x0 + 60, clear of the labels, holds buckets 1920..1951: full
  // scale in one, less in another.
  maxima[1920] = 32767;
  minima[1920] = -32767;
  maxima[1930] = 16000;
  minima[1930] = -8000;
  Canvas c(kWidth, kHeight);
  PaintGraph(c.dc(), kWidth, kHeight, GraphData{&maxima, &minima, tarvel::win32::kAfterColour});

  const GraphGeometry g = ComputeGraphGeometry(kWidth, kHeight);
  const int x = g.x0 + 60;
  const GraphStroke full = GraphStrokes(g, maxima, minima)[1920];
  const PixelSpan rows = PaintedRows(full.yFrom, full.yTo);
  ASSERT_FALSE(rows.Empty());
  for (int y = 0; y < kHeight - 3; ++y) {
    const COLORREF want = y == g.middleY                      ? RGB(0, 0, 0)
                          : (y >= rows.first && y <= rows.last) ? tarvel::win32::kAfterColour
                          : y == 0                             ? kMarker
                                                               : RGB(255, 255, 255);
    EXPECT_EQ(c.At(x, y), want) << "row " << y;
  }
  // Only that column: 87 % of the axis' height, less the axis' own pixel.
  EXPECT_EQ(c.Count(tarvel::win32::kAfterColour), rows.last - rows.first);
}

TEST(GraphPainter, SilenceDrawsNoWaveform) {
  GraphBuffer zero{};
  Canvas c(kWidth, kHeight);
  PaintGraph(c.dc(), kWidth, kHeight, GraphData{&zero, &zero, tarvel::win32::kBeforeColour});
  EXPECT_EQ(c.Count(tarvel::win32::kBeforeColour), 0);
}
