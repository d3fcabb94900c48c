#pragma once
// The distortion limiter: the share of the file's amplitude that the coming
// plain gain T/L would drive to full scale or beyond, and, with the limiter
// on, a lower target amplitude that keeps that share below the limit.

#include <array>
#include <cstdint>
#include <memory>

#include "level/conversion_context.h"
#include "level/sweep.h"
#include "simd/sample_rules.h"  // AmplitudeBin, the bin of one working-copy value

namespace tarvel {

inline constexpr int kAmplitudeBins = 32768;

// Sample counts per amplitude bin (bin = trunc(|x·32767| / 32768), at most
// 32767). Whole counts, exact as doubles.
using AmplitudeHistogram = std::array<std::uint64_t, kAmplitudeBins>;

struct DistortionOutcome {
  double figure = 0.0;      // D, percent
  double target = 0.0;      // T afterwards
};

// The scan over a filled histogram for gain g = T / L > 1: the figure and
// the target, lowered when the limiter is on and the share reaches the limit.
DistortionOutcome ScanHistogram(const AmplitudeHistogram& histogram, double level, double target,
                                bool limiterOn, double limit);

// Reads ctx.options.limiterOn; writes ctx.distortionFigure and may lower
// ctx.figures.targetAmplitude. Nothing is read when the file needs no
// raising (T / L <= 1, or L not a positive number). Selects only the working
// copy. kFailed (window failure or abort (outcome Aborted)): figure 0, target unchanged.
ResultCode DistortionLimit(double limit, ConversionContext& ctx);

// The limiter's count of the working copy as a parallel stage of a sweep,
// into `histogram` when the sweep ends. It counts no progress: made ahead
// of the limiter, it may go unused.
std::unique_ptr<SweepStage> MakeAmplitudeCountStage(ConversionContext& ctx, AmplitudeHistogram& histogram);

// DistortionLimit over a histogram counted from the same samples beforehand:
// the same figure, target and progress units, without a sweep of its own.
void DistortionLimitCounted(double limit, const AmplitudeHistogram& histogram, ConversionContext& ctx);

}  // namespace tarvel
