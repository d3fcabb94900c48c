/*
 * Checks the pixel arithmetic of the level graph with fixed numbers, mostly for a frame of 126 by
 * 97. The geometry is computed first, and strokes and labels are derived from it. Fractions are
 * cut off, not rounded, and the expected values depend on that.
 */
#include "display/graph_geometry.h"

#include <gtest/gtest.h>

namespace tarvel {
namespace {

TEST(GraphGeometry, FrameOf126By97) {
  const GraphGeometry g = ComputeGraphGeometry(126, 97);
  EXPECT_EQ(g.x0, 8);
  EXPECT_EQ(g.x1, 136);
  EXPECT_EQ(g.topY, 2);
  EXPECT_EQ(g.bottomY, 93);
  // (2 + 93) / 2 is 47.5, cut to 47.
  EXPECT_EQ(g.middleY, 47);
  EXPECT_DOUBLE_EQ(g.scale, 91 / 75364.1);

  GraphBuffer zero{};
  const std::vector<GraphStroke> strokes = GraphStrokes(g, zero, zero);
  ASSERT_EQ(strokes.size(), static_cast<std::size_t>(kGraphBuckets));
  // 32 buckets share a pixel column: 0 to 31 fall on x = 8, and bucket 32 starts x = 9.
  EXPECT_EQ(strokes.front().x, 8);
  EXPECT_EQ(strokes[31].x, 8);
  EXPECT_EQ(strokes[32].x, 9);
  EXPECT_EQ(strokes.back().x, 135);  // outside a 126-pixel frame: clipped
}

TEST(GraphGeometry, BucketStrokes) {
  const GraphGeometry g = ComputeGraphGeometry(126, 97);
  struct Case {
    std::int16_t max, min;
    int yTo, yFrom;
  } cases[] = {
      {0, 0, 47, 47},                 // silence: no length
      {32767, -32767, 7, 86},         // trunc(47 -+ 39.56)
      {1000, -1000, 45, 48},
      {-5, -400, 47, 47},             // below a pixel: truncated to the middle
  };
  // For 1000 the offset is 1.21 rows: 45.79 becomes 45 and 48.21 becomes 48.
  for (const Case& c : cases) {
    GraphBuffer maxima{}, minima{};
    maxima[100] = c.max;
    minima[100] = c.min;
    const GraphStroke s = GraphStrokes(g, maxima, minima)[100];
    EXPECT_EQ(s.yTo, c.yTo) << c.max;
    EXPECT_EQ(s.yFrom, c.yFrom) << c.min;
  }
  // Full scale reaches 43.5 % of the axis height each way: 87 % in all.
  const double span = 2 * 32767 * g.scale / (g.bottomY - g.topY);
  EXPECT_NEAR(span, 0.87, 1e-3);  // 65534 / 75364.1
}

// The start row is painted and the end row is not, in either direction: 86 to 7 paints rows 8 to
// 86.
TEST(GraphGeometry, PaintedRowsLeaveTheEndPoint) {
  EXPECT_TRUE(PaintedRows(47, 47).Empty());
  const PixelSpan up = PaintedRows(86, 7);
  EXPECT_EQ(up.first, 8);
  EXPECT_EQ(up.last, 86);
  const PixelSpan down = PaintedRows(10, 12);
  EXPECT_EQ(down.first, 10);
  EXPECT_EQ(down.last, 11);
}

TEST(GraphGeometry, Labels) {
  const GraphGeometry g = ComputeGraphGeometry(126, 97);
  EXPECT_EQ(LevelLabelAt(g).x, 11);
  EXPECT_EQ(LevelLabelAt(g).y, 2);
  EXPECT_EQ(TimeLabelAt(g, 8).x, 120);
  EXPECT_EQ(TimeLabelAt(g, 8).y, 50);
}

}  // namespace
}  // namespace tarvel
