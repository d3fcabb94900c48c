#include "dsp/distortion_limit.h"

#include <memory>

#include "level/pass_blocks.h"

namespace tarvel {
namespace {

// A file holds fewer than 2^31 samples (its data size is a 32-bit byte
// count), so 32-bit counts cannot overflow. One table per channel keeps the
// two channels of a frame from waiting on the same counter.
using ChannelCounts = std::array<std::uint32_t, kAmplitudeBins>;

void CountBlock(const float* x, std::int64_t count, int channels, ChannelCounts* counts) {
  if (channels == 2) {
    for (std::int64_t f = 0; f < count; ++f) {
      ++counts[0][AmplitudeBin(x[2 * f])];
      ++counts[1][AmplitudeBin(x[2 * f + 1])];
    }
  } else {
    for (std::int64_t f = 0; f < count; ++f) ++counts[0][AmplitudeBin(x[2 * f])];
  }
}

// Sum of k·count(k) over bins top..low; whole numbers below 2^53, so exact
// in any order.
double WeightedSum(const AmplitudeHistogram& histogram, int low) {
  double sum = 0.0;
  for (int k = kAmplitudeBins - 1; k >= low; --k) {
    sum += static_cast<double>(k) * static_cast<double>(histogram[k]);
  }
  return sum;
}

}  // namespace

DistortionOutcome ScanHistogram(const AmplitudeHistogram& histogram, double level, double target,
                                bool limiterOn, double limit) {
  DistortionOutcome out{0.0, target};
  const double gain = target / level;
  if (!(gain > 1.0)) return out;
  const int clipBin = static_cast<int>(32767.0 / gain);
  const double total = WeightedSum(histogram, 0);
  if (!(total > 0.0)) return out;

  bool stopped = false;
  int newClipBin = 0;
  double running = 0.0;
  for (int k = kAmplitudeBins - 1; k >= clipBin; --k) {
    running += static_cast<double>(k) * static_cast<double>(histogram[k]);
    out.figure = running * 100.0 / total;
    if (limiterOn && k > clipBin && out.figure >= limit) {
      newClipBin = k + 1;
      stopped = true;
      break;
    }
  }
  if (!stopped) return out;

  const double newGain = 32767.0 / newClipBin;
  if (newGain < 1.0) {
    out.target = level;
    out.figure = 0.0;
    return out;
  }
  out.target = 32767.0 * level / newClipBin;
  const int recomputedBin = static_cast<int>(32767.0 / newGain);
  out.figure = WeightedSum(histogram, recomputedBin) * 100.0 / total;
  return out;
}

int DistortionLimit(double limit, ConversionContext& ctx) {
  ctx.distortionFigure = 0.0;
  const double level = ctx.figures.levelAmplitude;
  const double target = ctx.figures.targetAmplitude;
  // A level that is not a positive number is treated as 0: no raising to judge.
  const double gain = level > 0.0 ? target / level : 1.0;
  if (!(gain > 1.0)) return kDone;

  auto counts = std::make_unique<ChannelCounts[]>(2);
  const int channels = ctx.store.channels;
  const int swept = SweepBlocks(ctx, {.workingCopy = true}, [&](std::int64_t f, std::int64_t end) {
    CountBlock(ctx.store.WorkingCopyAt(f), end - f, channels, counts.get());
  });
  if (swept != kDone) return kFailed;

  auto histogram = std::make_unique<AmplitudeHistogram>();
  for (int k = 0; k < kAmplitudeBins; ++k) {
    (*histogram)[k] = static_cast<std::uint64_t>(counts[0][k]) + counts[1][k];
  }
  const DistortionOutcome out =
      ScanHistogram(*histogram, level, target, ctx.options.limiterOn, limit);
  ctx.distortionFigure = out.figure;
  ctx.figures.targetAmplitude = out.target;
  return kDone;
}

}  // namespace tarvel
