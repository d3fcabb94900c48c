#pragma once
// The envelope pass: the frame envelope becomes an envelope that falls away
// linearly, `slope` units per frame, on both sides of every local maximum.

#include "level/conversion_context.h"

namespace tarvel {

// Reads the frame envelope, builds the result in the scratch envelope and
// leaves it in the frame envelope, which ends everywhere at least as high as
// before. Frames 0, 1, N − 2 and N − 1 are copied unchanged unless a ramp
// reaches them. kFailed: window failure (status text set) or abort
// ("強制中断"); the frame envelope is then unchanged or partly rewritten.
int SpreadEnvelope(double slope, ConversionContext& ctx);

}  // namespace tarvel
