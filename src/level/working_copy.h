#pragma once
// The float working copy: filled from the raw 16-bit frames before the first
// measurement, written back after the last pass.

#include <cstdint>
#include <memory>

#include "level/conversion_context.h"
#include "level/sweep.h"
#include "simd/sample_rules.h"  // SampleFromWorking, the per-sample rule of FromWorkingCopy

namespace tarvel {

// Slot c of every frame = the 16-bit sample of channel c, exactly.
// kFailed: window failure (outcome set) or abort (outcome Aborted).
ResultCode ToWorkingCopy(ConversionContext& ctx);
// The same as a stage of a sweep.
std::unique_ptr<SweepStage> MakeToWorkingStage(ConversionContext& ctx);

// Every 16-bit sample = its slot truncated toward zero and clamped to
// ±32767 (−32768 is never written; NaN becomes 0); the bytes of a partial
// frame at the end of the data stay as they were read. Same failures.
ResultCode FromWorkingCopy(ConversionContext& ctx);

}  // namespace tarvel
