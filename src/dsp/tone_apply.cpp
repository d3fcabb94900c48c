#include <cmath>

#include "dsp/double_pair.h"
#include "dsp/sample_access.h"
#include "dsp/tone_control.h"
#include "level/pass_blocks.h"

namespace tarvel {
namespace {

constexpr double kShelfSlope = 1.0;

struct ShelfTerms {
  double a;     // √gain
  double c;     // cos(w0)
  double beta;
};

ShelfTerms Terms(double f, double gain, double fs) {
  const double pi = std::acos(-1.0);
  const double w0 = 2.0 * pi * f / fs;
  ShelfTerms t;
  t.a = std::sqrt(gain);
  t.c = std::cos(w0);
  t.beta = std::sin(w0) * std::sqrt((t.a * t.a + 1.0) * (1.0 / kShelfSlope - 1.0) + 2.0 * t.a);
  return t;
}

Biquad Normalise(double a0, double a1, double a2, double b0, double b1, double b2) {
  return Biquad{b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

struct FilterState {
  double s1 = 0.0;
  double s2 = 0.0;
};

inline double Step(const Biquad& q, FilterState& st, double x) {
  const double w = x - q.a1 * st.s1 - q.a2 * st.s2;
  const double y = q.b0 * w + q.b1 * st.s1 + q.b2 * st.s2;
  st.s2 = st.s1;
  st.s1 = w;
  return y;
}

struct ChannelFilter {
  FilterState low;
  FilterState high;
};

// Left and right channel side by side: the two filter chains are
// independent, and each lane does exactly the scalar arithmetic.
using Pair = DoublePair;

struct PairState {
  Pair s1;
  Pair s2;
};

inline Pair StepPair(const Biquad& q, PairState& st, Pair x) {
  const Pair w = x - q.a1 * st.s1 - q.a2 * st.s2;
  const Pair y = q.b0 * w + q.b1 * st.s1 + q.b2 * st.s2;
  st.s2 = st.s1;
  st.s1 = w;
  return y;
}

void FilterStereo(const Biquad& low, const Biquad& high, double scale, float* x, std::int64_t count,
                  ChannelFilter* filters) {
  PairState lowState{MakePair(filters[0].low.s1, filters[1].low.s1),
                     MakePair(filters[0].low.s2, filters[1].low.s2)};
  PairState highState{MakePair(filters[0].high.s1, filters[1].high.s1),
                      MakePair(filters[0].high.s2, filters[1].high.s2)};
  for (std::int64_t f = 0; f < count; ++f) {
    const Pair z = StepPair(high, highState, StepPair(low, lowState, LoadFloatPair(x + 2 * f))) * scale;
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
  ChannelFilter mono = filters[0];
  for (std::int64_t f = 0; f < count; ++f) {
    const double y = Step(high, mono.high, Step(low, mono.low, x[2 * f]));
    x[2 * f] = TruncToSampleRange(y * scale);
  }
  filters[0] = mono;
}

}  // namespace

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

int ToneApply(double fLow, double fHigh, double gL, double gH, ConversionContext& ctx) {
  if (gL == 1.0 && gH == 1.0) return kDone;
  const double scale = 1.0 / (gL < gH ? gH : gL);
  const double fs = ctx.store.format.sampleRate;
  const Biquad low = LowShelf(fLow, gL, fs);
  const Biquad high = HighShelf(fHigh, gH, fs);
  ChannelFilter filters[2];

  const int channels = ctx.store.channels;
  return SweepBlocks(ctx, {.workingCopy = true}, [&](std::int64_t f, std::int64_t end) {
    FilterBlock(low, high, scale, ctx.store.WorkingCopyAt(f), end - f, channels, filters);
  });
}

}  // namespace tarvel
