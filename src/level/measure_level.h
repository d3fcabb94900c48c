#pragma once
// The level measurement pass.

#include "level/conversion_context.h"

namespace tarvel {

// One sweep over the working copy. Writes the frame envelope (largest
// magnitude of each frame, truncated, saturated at 65535), the measured peak,
// the measured level amplitude (RMS of the loudest window of 3 s, channels
// pooled), the after-graph buckets and, when iteration is 0, the before-graph
// buckets. Uses ctx.bucketStep (frames per bucket; 0 or less means one frame
// per bucket, the buckets past the last frame set to 0).
// kFailed: a window could not be mapped (status text set by the store) or
// the abort flag was seen ("強制中断"); figures and buffers are then partial.
int MeasureLevel(int iteration, ConversionContext& ctx);

// The sliding window W in frames for a file: trunc(rate·3), at most
// frameCount − 1; a file of one frame gets 1, so its level is its own RMS.
std::int64_t MeasureWindowFrames(std::uint32_t sampleRate, std::int64_t frameCount);

}  // namespace tarvel
