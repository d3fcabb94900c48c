#include "dsp/distortion_limit.h"

#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "level/pass_blocks.h"
#include "level/sweep.h"

namespace tarvel {
namespace {

// A file holds fewer than 2^31 samples (its data size is a 32-bit byte
// count), so 32-bit counts cannot overflow. One table per channel keeps the
// two channels of a frame from waiting on the same counter.
using ChannelCounts = std::array<std::uint32_t, kAmplitudeBins>;

#if defined(__SSE2__)
// AmplitudeBin of four slots at once: |x|·32767/32768 is exact in a double
// (a 24-bit float times a 15-bit constant), so one multiplication by the
// exact quotient gives the same value; min() sends a NaN to the top bin.
inline __m128i FourBins(__m128 x) {
  const __m128d magnitudeMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
  const __m128d scale = _mm_set1_pd(32767.0 / 32768.0);
  const __m128d top = _mm_set1_pd(32767.0);
  const __m128d low = _mm_and_pd(_mm_cvtps_pd(x), magnitudeMask);
  const __m128d high = _mm_and_pd(_mm_cvtps_pd(_mm_movehl_ps(x, x)), magnitudeMask);
  const __m128i a = _mm_cvttpd_epi32(_mm_min_pd(_mm_mul_pd(low, scale), top));
  const __m128i b = _mm_cvttpd_epi32(_mm_min_pd(_mm_mul_pd(high, scale), top));
  return _mm_unpacklo_epi64(a, b);
}
#endif

void CountBlock(const float* x, std::int64_t count, int channels, ChannelCounts* counts) {
  std::int64_t f = 0;
#if defined(__SSE2__)
  alignas(16) std::int32_t bins[4];
  if (channels == 2) {
    for (; f + 2 <= count; f += 2) {
      _mm_store_si128(reinterpret_cast<__m128i*>(bins), FourBins(_mm_loadu_ps(x + 2 * f)));
      ++counts[0][bins[0]];
      ++counts[1][bins[1]];
      ++counts[0][bins[2]];
      ++counts[1][bins[3]];
    }
  } else {
    for (; f + 4 <= count; f += 4) {
      const __m128 slots =
          _mm_shuffle_ps(_mm_loadu_ps(x + 2 * f), _mm_loadu_ps(x + 2 * f + 4), _MM_SHUFFLE(2, 0, 2, 0));
      _mm_store_si128(reinterpret_cast<__m128i*>(bins), FourBins(slots));
      ++counts[0][bins[0]];
      ++counts[1][bins[1]];
      ++counts[0][bins[2]];
      ++counts[1][bins[3]];
    }
  }
#endif
  for (; f < count; ++f) {
    ++counts[0][AmplitudeBin(x[2 * f])];
    if (channels == 2) ++counts[1][AmplitudeBin(x[2 * f + 1])];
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

  int RunBlock(std::int64_t first, std::int64_t end, int worker) override {
    CountBlock(ctx_.store.WorkingCopyAt(first), end - first, ctx_.store.channels,
               counts_[static_cast<std::size_t>(worker)].get());
    return kDone;
  }

  int Finish() override {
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

int DistortionLimit(double limit, ConversionContext& ctx) {
  ctx.distortionFigure = 0.0;
  if (!(PlainGain(ctx) > 1.0)) return kDone;
  auto histogram = std::make_unique<AmplitudeHistogram>();
  const std::unique_ptr<SweepStage> count = MakeAmplitudeCountStage(ctx, *histogram);
  count->units = static_cast<double>(FrameCount(ctx)) * ctx.store.channels;
  Sweep sweep(ctx);
  sweep.Add(*count);
  if (sweep.Run() != kDone) return kFailed;
  ApplyLimit(limit, *histogram, ctx);
  return kDone;
}

void DistortionLimitCounted(double limit, const AmplitudeHistogram& histogram, ConversionContext& ctx) {
  ctx.distortionFigure = 0.0;
  if (!(PlainGain(ctx) > 1.0)) return;
  ctx.AddProgress(static_cast<double>(FrameCount(ctx)) * ctx.store.channels);
  ApplyLimit(limit, histogram, ctx);
}

}  // namespace tarvel
