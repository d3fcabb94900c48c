/*
 * Paints the graph in layers: a white ground, the wave's strokes, then the axes and labels, which
 * stay visible where the wave crosses them. The pens and the font are made and freed on each call,
 * and the DC goes back to the caller as it came.
 */
#include "win32/graph_painter.h"

#include "display/graph_geometry.h"

namespace tarvel::win32 {
namespace {

// Height 8, Shift-JIS, proof quality, a modern family, no face name.
HFONT CreateLabelFont() {
  LOGFONTW font{};
  // A positive height asks for the whole character cell, not just the glyphs.
  font.lfHeight = 8;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = SHIFTJIS_CHARSET;
  font.lfOutPrecision = OUT_DEFAULT_PRECIS;
  font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  font.lfQuality = PROOF_QUALITY;
  font.lfPitchAndFamily = FF_MODERN | DEFAULT_PITCH;
  return CreateFontIndirectW(&font);
}

void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);  // leaves its end point unpainted
}

}  // namespace

void PaintGraph(HDC dc, int width, int height, const GraphData& graph) {
  const int saved = SaveDC(dc);
  HFONT font = CreateLabelFont();
  HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HPEN wave = CreatePen(PS_SOLID, 1, graph.colour);
  SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);

  // Right and bottom are exclusive: at a width of 100 this fills columns 1 to 97.
  const RECT inside{1, 1, width - 2, height - 2};
  SetBkColor(dc, RGB(255, 255, 255));
  // With no text, ETO_OPAQUE simply fills the rectangle in the background colour, without a brush.
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &inside, nullptr, 0, nullptr);

  const GraphGeometry g = ComputeGraphGeometry(width, height);
  // With either array absent, the axes and labels are still drawn.
  if (graph.maxima != nullptr && graph.minima != nullptr) {
    SelectObject(dc, wave);
    for (const GraphStroke& s : GraphStrokes(g, *graph.maxima, *graph.minima)) Line(dc, s.x, s.yFrom, s.x, s.yTo);
  }

  SelectObject(dc, black);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  Line(dc, g.x0, g.middleY, g.x1, g.middleY);
  Line(dc, g.x0, g.bottomY, g.x0, g.topY);
  const GraphPoint level = LevelLabelAt(g);
  const GraphPoint time = TimeLabelAt(g, metrics.tmHeight);
  TextOutW(dc, level.x, level.y, L"Level", 5);
  TextOutW(dc, time.x, time.y, L"Time", 4);

  // Has to come before the deletes: it puts the caller's pen and font back, and a pen still
  // selected into a DC cannot be deleted.
  RestoreDC(dc, saved);
  DeleteObject(wave);
  DeleteObject(black);
  DeleteObject(font);
}

}  // namespace tarvel::win32
