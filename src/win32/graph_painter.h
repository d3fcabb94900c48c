#pragma once
// The before/after waveform graphs drawn with GDI into a frame's client
// area: white inside the etched edge, the envelope's strokes in the side's
// colour, the two axes and the labels "Level" and "Time" in black. Pixel
// constants do not scale with the dialog font.

#include <windows.h>

#include "level/conversion_context.h"

namespace tarvel::win32 {

inline constexpr COLORREF kBeforeColour = RGB(51, 154, 236);
inline constexpr COLORREF kAfterColour = RGB(149, 251, 50);

struct GraphData {
  const GraphBuffer* maxima = nullptr;  // both null: nothing converted yet
  const GraphBuffer* minima = nullptr;
  COLORREF colour = kBeforeColour;
};

// Draws into `dc`, whose client area is `width` x `height` pixels.
void PaintGraph(HDC dc, int width, int height, const GraphData& graph);

}  // namespace tarvel::win32
