/*
 * Raises the low and high bands of the working copy in place with two second-order shelving
 * filters in series, then scales by the larger gain's inverse so the boost does not by itself
 * overload the range. The coefficients are fixed when the stage is built; each sweep call then
 * maps blocks and runs every frame through the low shelf, the high shelf, the scale and the
 * truncation. Filter states carry over from block to block, so frames must pass once, in order.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <type_traits>

#include "dsp/double_pair.h"
#include "level/rounded_math.h"
#include "dsp/sample_access.h"
#include "dsp/tone_control.h"
#include "level/pass_blocks.h"
#include "level/sweep.h"

namespace tarvel {
namespace {

constexpr double kShelfSlope = 1.0;

struct ShelfTerms {
  double a;     // √gain
  double c;     // cos(w0)
  double beta;
};

// With the slope at 1 the first term under the root vanishes, leaving beta = sin(w0)·√(2a). The
// root of the gain is used because the shelf formulas apply it twice: for gain 2.25, a is 1.5 and
// the raised end of the band reaches a² = 2.25.
ShelfTerms Terms(double f, double gain, double fs) {
  const double w0 = 2.0 * std::numbers::pi * f / fs;
  ShelfTerms t;
  t.a = std::sqrt(gain);
  t.c = rounded::Cos(w0);
  t.beta = rounded::Sin(w0) * std::sqrt((t.a * t.a + 1.0) * (1.0 / kShelfSlope - 1.0) + 2.0 * t.a);
  return t;
}

Biquad Normalise(double a0, double a1, double a2, double b0, double b1, double b2) {
  return Biquad{b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

// One biquad's state over doubles, or over the two channels side by side
// (each lane then does exactly the scalar arithmetic).
template <typename T>
struct FilterState {
  T s1{};
  T s2{};
};

// T is deduced from the state alone, so a float sample converts to double on the way in.
template <typename T>
inline T Step(const Biquad& q, FilterState<T>& st, std::type_identity_t<T> x) {
  const T w = x - q.a1 * st.s1 - q.a2 * st.s2;
  const T y = q.b0 * w + q.b1 * st.s1 + q.b2 * st.s2;
  // s2 has to take the old s1 before w replaces it.
  st.s2 = st.s1;
  st.s1 = w;
  return y;
}

struct ChannelFilter {
  FilterState<double> low;
  FilterState<double> high;
};

using Pair = DoublePair;
using PairState = FilterState<Pair>;

// Lane 0 carries channel 0 and lane 1 channel 1; the states are gathered into lanes here and split
// again at the end, so the next block continues where this one stopped.
void FilterStereo(const Biquad& low, const Biquad& high, double scale, float* x, std::int64_t count,
                  ChannelFilter* filters) {
  PairState lowState{MakePair(filters[0].low.s1, filters[1].low.s1),
                     MakePair(filters[0].low.s2, filters[1].low.s2)};
  PairState highState{MakePair(filters[0].high.s1, filters[1].high.s1),
                      MakePair(filters[0].high.s2, filters[1].high.s2)};
  for (std::int64_t f = 0; f < count; ++f) {
    const Pair z = Step(high, highState, Step(low, lowState, LoadFloatPair(x + 2 * f))) * scale;
    // Only the stored sample is truncated; the states keep full doubles, so rounding does not feed
    // back.
    StoreFloatPair(x + 2 * f, TruncToSampleRange(z));
  }
  filters[0].low = {lowState.s1[0], lowState.s2[0]};
  filters[1].low = {lowState.s1[1], lowState.s2[1]};
  filters[0].high = {highState.s1[0], highState.s2[0]};
  filters[1].high = {highState.s1[1], highState.s2[1]};
}

void FilterBlock(const Biquad& low, const Biquad& high, double scale, float* x, std::int64_t count,
                 int channels, ChannelFilter* filters) {
  if (channels == 2) {
    FilterStereo(low, high, scale, x, count, filters);
    return;
  }
  // A frame has two slots even with one channel, hence the index 2 * f; the second slot is left
  // alone.
  ChannelFilter mono = filters[0];
  for (std::int64_t f = 0; f < count; ++f) {
    const double y = Step(high, mono.high, Step(low, mono.low, x[2 * f]));
    x[2 * f] = TruncToSampleRange(y * scale);
  }
  filters[0] = mono;
}

}  // namespace

// At frequency 0 the response is the gain, at half the sample rate it is 1. Gain 1 makes numerator
// and denominator equal, so the signal passes unchanged.
Biquad LowShelf(double f, double gain, double fs) {
  const ShelfTerms t = Terms(f, gain, fs);
  const double A = t.a, c = t.c, beta = t.beta;
  return Normalise((A + 1.0) + (A - 1.0) * c + beta, -2.0 * ((A - 1.0) + (A + 1.0) * c),
                   (A + 1.0) + (A - 1.0) * c - beta, A * ((A + 1.0) - (A - 1.0) * c + beta),
                   2.0 * A * ((A - 1.0) - (A + 1.0) * c), A * ((A + 1.0) - (A - 1.0) * c - beta));
}

Biquad HighShelf(double f, double gain, double fs) {
  const ShelfTerms t = Terms(f, gain, fs);
  const double A = t.a, c = t.c, beta = t.beta;
  return Normalise((A + 1.0) - (A - 1.0) * c + beta, 2.0 * ((A - 1.0) - (A + 1.0) * c),
                   (A + 1.0) - (A - 1.0) * c - beta, A * ((A + 1.0) + (A - 1.0) * c + beta),
                   -2.0 * A * ((A - 1.0) + (A + 1.0) * c), A * ((A + 1.0) + (A - 1.0) * c - beta));
}

namespace {

// The two shelves in frame order, the filter states carried from block to
// block.
class FilterStage final : public SweepStage {
 public:
  FilterStage(double fLow, double fHigh, double gL, double gH, ConversionContext& ctx)
      : SweepStage(Kind::Serial, {.workingCopy = true}, "tone filter"),
        ctx_(ctx),
        scale_(1.0 / (gL < gH ? gH : gL)),
        low_(LowShelf(fLow, gL, ctx.store.format.sampleRate)),
        high_(HighShelf(fHigh, gH, ctx.store.format.sampleRate)) {
    units = static_cast<double>(FrameCount(ctx)) * ctx.store.channels;
  }

  int Advance(std::int64_t ready, std::int64_t limit) override {
    const AreaSelection areas{.workingCopy = true};
    for (std::int64_t end = 0; position_ < std::min(ready, limit); position_ = end) {
      // The mapped block may end before the requested limit; the loop resumes at its end. On
      // failure the position stays at the unfiltered block.
      if (MapBlock(ctx_, areas, position_, std::min(ready, limit), end) != kDone) return kFailed;
      FilterBlock(low_, high_, scale_, ctx_.store.WorkingCopyAt(position_), end - position_, ctx_.store.channels,
                  filters_);
    }
    return kDone;
  }
  std::int64_t Reached() const override { return position_; }

 private:
  ConversionContext& ctx_;
  const double scale_;
  const Biquad low_;
  const Biquad high_;
  ChannelFilter filters_[2];
  std::int64_t position_ = 0;
};

}  // namespace

std::unique_ptr<SweepStage> MakeToneApplyStage(double fLow, double fHigh, double gL, double gH,
                                               ConversionContext& ctx) {
  if (gL == 1.0 && gH == 1.0) return nullptr;
  return std::make_unique<FilterStage>(fLow, fHigh, gL, gH, ctx);
}

int ToneApply(double fLow, double fHigh, double gL, double gH, ConversionContext& ctx) {
  // Declared before the sweep, which refers to it, and so destroyed after it.
  const std::unique_ptr<SweepStage> filter = MakeToneApplyStage(fLow, fHigh, gL, gH, ctx);
  if (filter == nullptr) return kDone;
  Sweep sweep(ctx);
  sweep.Add(*filter);
  return sweep.Run();
}

}  // namespace tarvel
