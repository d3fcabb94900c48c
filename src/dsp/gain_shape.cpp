#include "dsp/gain_shape.h"

#include <vector>

#include "dsp/sample_access.h"
#include "dsp/vector_width.h"
#include "level/pass_blocks.h"
#include "level/sweep.h"

#if defined(TARVEL_AVX2)
#include <immintrin.h>
#endif

namespace tarvel {
namespace {

double PositiveOrZero(double v) { return v > 0.0 ? v : 0.0; }

#if defined(TARVEL_AVX2)
// Two stereo frames a round, four doubles wide: lane by lane the operations
// of TruncToSampleRange on a pair. Returns the frames done.
template <typename Gain>
__attribute__((target("avx2"))) std::int64_t ShapeStereoAvx2(Gain gain, float* x, std::int64_t count) {
  const __m256d top = _mm256_set1_pd(kSampleFullScale);
  const __m256d bottom = _mm256_sub_pd(_mm256_setzero_pd(), top);
  const __m256d sign = _mm256_set1_pd(-0.0);
  std::int64_t f = 0;
  for (; f + 2 <= count; f += 2) {
    const __m256d v = _mm256_cvtps_pd(_mm_loadu_ps(x + 2 * f));
    const __m256d g = _mm256_set_m128d(_mm_set1_pd(gain(f + 1)), _mm_set1_pd(gain(f)));
    const __m256d y = _mm256_mul_pd(v, g);
    __m256d c = _mm256_max_pd(_mm256_min_pd(y, top), bottom);
    c = _mm256_and_pd(c, _mm256_cmp_pd(y, y, _CMP_ORD_Q));
    const __m256d whole = _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(c));
    _mm_storeu_ps(x + 2 * f, _mm256_cvtpd_ps(_mm256_or_pd(whole, _mm256_and_pd(c, sign))));
  }
  return f;
}
#endif

// Frames [0, count) of one mapped block, both channels of a frame together:
// each sample depends only on itself and its frame's gain, so the order
// does not change a single bit of the result. `gain(f)` is the frame's gain.
template <typename Gain>
void ShapeFrames(Gain gain, float* x, std::int64_t count, int channels, bool avx2) {
  if (channels == 2) {
    std::int64_t f = 0;
#if defined(TARVEL_AVX2)
    if (avx2) f = ShapeStereoAvx2(gain, x, count);
#endif
    static_cast<void>(avx2);
    for (; f < count; ++f) {
      StoreFloatPair(x + 2 * f, TruncToSampleRange(LoadFloatPair(x + 2 * f) * gain(f)));
    }
  } else {
    for (std::int64_t f = 0; f < count; ++f) {
      x[2 * f] = TruncToSampleRange(static_cast<double>(x[2 * f]) * gain(f));
    }
  }
}

// A frame's gain depends on its envelope value alone: one division per
// possible value beats one per frame.
std::vector<double> GainTable(const GainPlan& plan) {
  std::vector<double> table(std::size_t{1} << 16);
  for (std::size_t e = 0; e < table.size(); ++e) table[e] = FrameGain(plan, static_cast<std::uint16_t>(e));
  return table;
}

void ShapeBlock(const GainPlan& plan, const std::vector<double>& table, float* x,
                const std::uint16_t* envelope, std::int64_t count, int channels, bool avx2) {
  if (plan.reduction) {
    const double g = plan.flatGain;
    ShapeFrames([g](std::int64_t) { return g; }, x, count, channels, avx2);
  } else {
    const double* gains = table.data();
    ShapeFrames([gains, envelope](std::int64_t f) { return gains[envelope[f]]; }, x, count, channels, avx2);
  }
}

}  // namespace

GainPlan PlanGain(GainMode mode, const LevelFigures& figures) {
  const double peak = PositiveOrZero(figures.measuredPeak);
  const double level = PositiveOrZero(figures.levelAmplitude);
  const double target = figures.targetAmplitude;
  GainPlan plan;
  plan.mode = mode;
  plan.headroom = peak == 0.0 ? 1.0 : 32767.0 / peak;
  plan.plain = level == 0.0 ? 1.0 : target / level;
  if (mode == GainMode::Maximize) {
    plan.cap = 2.5 * plan.headroom;
  } else {
    plan.cap = 20.0;
    plan.reduction = level == 0.0 || level > target;
  }
  if (plan.reduction) {
    const double g = level == 0.0 ? 0.0 : target / level;
    plan.flatGain = g < plan.cap ? g : plan.cap;
  }
  return plan;
}

namespace {

// Every frame on its own, so any block on any thread.
class GainStage final : public SweepStage {
 public:
  GainStage(GainMode mode, ConversionContext& ctx, Instructions use)
      : SweepStage(Kind::Parallel, {.workingCopy = true, .frameEnvelope = true},
                   mode == GainMode::Maximize ? "gain Maximize" : "gain Approach"),
        ctx_(ctx),
        plan_(PlanGain(mode, ctx.figures)),
        avx2_(UseAvx2(use)),
        table_(plan_.reduction ? std::vector<double>{} : GainTable(plan_)) {
    units = static_cast<double>(FrameCount(ctx)) * ctx.store.channels;
  }

  int RunBlock(std::int64_t first, std::int64_t end, int) override {
    ShapeBlock(plan_, table_, ctx_.store.WorkingCopyAt(first), ctx_.store.FrameEnvelopeAt(first), end - first,
               ctx_.store.channels, avx2_);
    return kDone;
  }

 private:
  ConversionContext& ctx_;
  const GainPlan plan_;
  const bool avx2_;
  const std::vector<double> table_;
};

}  // namespace

std::unique_ptr<SweepStage> MakeGainStage(GainMode mode, ConversionContext& ctx, Instructions use) {
  return std::make_unique<GainStage>(mode, ctx, use);
}

int GainShape(GainMode mode, ConversionContext& ctx, Instructions use) {
  const std::unique_ptr<SweepStage> gain = MakeGainStage(mode, ctx, use);
  Sweep sweep(ctx);
  sweep.Add(*gain);
  return sweep.Run();
}

}  // namespace tarvel
