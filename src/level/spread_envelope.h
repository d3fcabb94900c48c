#pragma once
// The envelope pass: the frame envelope becomes an envelope that falls away
// linearly, `slope` units per frame, on both sides of every local maximum.

#include <memory>

#include "level/conversion_context.h"
#include "level/sweep.h"

namespace tarvel {

// Reads the frame envelope, builds the result in the scratch envelope and
// leaves it in the frame envelope, which ends everywhere at least as high as
// before. Frames 0, 1, N − 2 and N − 1 are copied unchanged unless a ramp
// reaches them. kFailed: window failure (outcome set) or abort
// (outcome Aborted); the frame envelope is then unchanged or partly rewritten.
ResultCode SpreadEnvelope(double slope, ConversionContext& ctx);

// The same as one serial stage of a sweep, reading the frame envelope its
// input has finished. In memory it spreads in place; file-backed it builds
// the result in the scratch envelope and moves it when done. What it has
// finished, a later stage of the sweep may read (and overwrite).
std::unique_ptr<SweepStage> MakeSpreadStage(double slope, ConversionContext& ctx);

}  // namespace tarvel
