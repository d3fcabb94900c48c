#pragma once
// Where the before/after waveform graphs put their pixels. Pure arithmetic
// on a frame's client size, so it is tested without painting. All values are
// pixels of the frame's client area, (0, 0) at its top-left corner.

#include <vector>

#include "level/conversion_context.h"

namespace tarvel {

struct GraphGeometry {
  int x0 = 0;       // level axis and first bucket column
  int x1 = 0;       // end of the time axis
  int topY = 0;
  int bottomY = 0;
  int middleY = 0;  // the time axis
  double scale = 0.0;  // pixels per 16-bit sample unit
};

GraphGeometry ComputeGraphGeometry(int width, int height);

// One bucket's stroke, drawn from (x, yFrom) towards (x, yTo); like a
// line-to, the end point itself is not painted.
struct GraphStroke {
  int x = 0;
  int yFrom = 0;  // from the bucket's minimum
  int yTo = 0;    // towards its maximum
};

std::vector<GraphStroke> GraphStrokes(const GraphGeometry& g, const GraphBuffer& maxima,
                                      const GraphBuffer& minima);

// The pixel rows a stroke paints (inclusive); empty when first > last.
struct PixelSpan {
  int first = 0;
  int last = -1;
  bool Empty() const { return first > last; }
};
PixelSpan PaintedRows(int yFrom, int yTo);

struct GraphPoint {
  int x = 0;
  int y = 0;
};
// Top-left corners of the two labels; textHeight is the label font's height.
GraphPoint LevelLabelAt(const GraphGeometry& g);
GraphPoint TimeLabelAt(const GraphGeometry& g, int textHeight);

}  // namespace tarvel
