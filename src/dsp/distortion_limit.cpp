#include "dsp/distortion_limit.h"

#include <memory>
#include <vector>

#include "level/pass_blocks.h"
#include "level/sweep.h"

namespace tarvel {
namespace {

// A file holds fewer than 2^31 samples (its data size is a 32-bit byte
// count), so 32-bit counts cannot overflow. Two tables keep neighbouring
// samples from waiting on the same counter; only their sum counts.
using ChannelCounts = std::array<std::uint32_t, kAmplitudeBins>;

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

namespace {

// Each thread counts into tables of its own; the counts are whole numbers,
// so adding the tables up at the end gives the counts of one sweep.
class CountStage final : public SweepStage {
 public:
  CountStage(ConversionContext& ctx, AmplitudeHistogram& histogram)
      : SweepStage(Kind::Parallel, {.workingCopy = true}, "limiter count"), ctx_(ctx), histogram_(histogram) {}

  void Prepare(int workers) override {
    counts_.clear();
    for (int k = 0; k < workers; ++k) counts_.push_back(std::make_unique<ChannelCounts[]>(2));
  }

  ResultCode RunBlock(std::int64_t first, std::int64_t end, int worker) override {
    ChannelCounts* counts = counts_[static_cast<std::size_t>(worker)].get();
    ctx_.kernels->countAmplitudes(ctx_.store.WorkingCopyAt(first), end - first, ctx_.store.Channels(),
                                  counts[0].data(), counts[1].data());
    return kDone;
  }

  ResultCode Finish() override {
    histogram_.fill(0);
    for (const auto& counts : counts_) {
      for (int k = 0; k < kAmplitudeBins; ++k) histogram_[k] += static_cast<std::uint64_t>(counts[0][k]) + counts[1][k];
    }
    return kDone;
  }

 private:
  ConversionContext& ctx_;
  AmplitudeHistogram& histogram_;
  std::vector<std::unique_ptr<ChannelCounts[]>> counts_;
};

// The plain gain T / L the limiter judges; a level that is not a positive
// number is treated as 0: no raising to judge.
double PlainGain(const ConversionContext& ctx) {
  const double level = ctx.figures.levelAmplitude;
  return level > 0.0 ? ctx.figures.targetAmplitude / level : 1.0;
}

void ApplyLimit(double limit, const AmplitudeHistogram& histogram, ConversionContext& ctx) {
  const DistortionOutcome out = ScanHistogram(histogram, ctx.figures.levelAmplitude, ctx.figures.targetAmplitude,
                                              ctx.options.limiterOn, limit);
  ctx.distortionFigure = out.figure;
  ctx.figures.targetAmplitude = out.target;
}

}  // namespace

std::unique_ptr<SweepStage> MakeAmplitudeCountStage(ConversionContext& ctx, AmplitudeHistogram& histogram) {
  return std::make_unique<CountStage>(ctx, histogram);
}

ResultCode DistortionLimit(double limit, ConversionContext& ctx) {
  ctx.distortionFigure = 0.0;
  if (!(PlainGain(ctx) > 1.0)) return kDone;
  auto histogram = std::make_unique<AmplitudeHistogram>();
  const std::unique_ptr<SweepStage> count = MakeAmplitudeCountStage(ctx, *histogram);
  count->units = static_cast<double>(FrameCount(ctx)) * ctx.store.Channels();
  Sweep sweep(ctx);
  sweep.Add(*count);
  if (sweep.Run() != kDone) return kFailed;
  ApplyLimit(limit, *histogram, ctx);
  return kDone;
}

void DistortionLimitCounted(double limit, const AmplitudeHistogram& histogram, ConversionContext& ctx) {
  ctx.distortionFigure = 0.0;
  if (!(PlainGain(ctx) > 1.0)) return;
  ctx.AddProgress(static_cast<double>(FrameCount(ctx)) * ctx.store.Channels());
  ApplyLimit(limit, histogram, ctx);
}

}  // namespace tarvel
