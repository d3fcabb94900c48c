/*
 * Turns a frame's height into axis positions and a vertical scale, then uses these to turn bucket
 * extremes into pixel strokes. Rows grow downwards, so samples are subtracted from the middle row,
 * and fractions are cut towards zero.
 */
#include "display/graph_geometry.h"

namespace tarvel {
namespace {

constexpr double kMargin = 8.0;
constexpr int kAxisLength = 128;
constexpr double kVerticalSpan = 75364.1;  // 1.15 x 65534
constexpr double kBucketStep = 0.03125;    // 32 buckets to a pixel column

int Trunc(double v) { return static_cast<int>(v); }

}  // namespace

GraphGeometry ComputeGraphGeometry(int width, int height) {
  (void)width;  // the axis has a fixed length; a narrow frame clips it
  GraphGeometry g;
  g.x0 = Trunc(0 + kMargin * 1.0);
  g.x1 = g.x0 + kAxisLength;
  g.topY = Trunc(0 + kMargin * 0.3);
  g.bottomY = Trunc(height - kMargin * 0.5);
  g.middleY = (g.topY + g.bottomY) / 2;
  // At height 100 the axis runs from row 2 to 96 with its middle at 49, so a maximum of 32767
  // reaches row 8.
  g.scale = (g.bottomY - g.topY) / kVerticalSpan;
  return g;
}

std::vector<GraphStroke> GraphStrokes(const GraphGeometry& g, const GraphBuffer& maxima,
                                      const GraphBuffer& minima) {
  std::vector<GraphStroke> strokes(kGraphBuckets);
  for (int i = 0; i < kGraphBuckets; ++i) {
    strokes[i].x = Trunc(g.x0 + i * kBucketStep);
    strokes[i].yTo = Trunc(g.middleY - maxima[i] * g.scale);
    strokes[i].yFrom = Trunc(g.middleY - minima[i] * g.scale);
  }
  return strokes;
}

PixelSpan PaintedRows(int yFrom, int yTo) {
  if (yFrom == yTo) return {};
  // An upward stroke loses its top row: from 10 to 7 it paints rows 8 to 10.
  if (yTo < yFrom) return {yTo + 1, yFrom};
  return {yFrom, yTo - 1};
}

GraphPoint LevelLabelAt(const GraphGeometry& g) { return {g.x0 + 3, g.topY}; }

GraphPoint TimeLabelAt(const GraphGeometry& g, int textHeight) {
  return {g.x1 - 2 * textHeight, g.middleY + 3};
}

}  // namespace tarvel
