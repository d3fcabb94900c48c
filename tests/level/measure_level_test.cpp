/*
 * Checks the level measurement against a plain sequential model of the same sums, envelope and
 * graphs. Measure loads samples into a fresh store, runs MeasureLevel and gathers what it left in
 * the context and the store; Reference computes the same figures from the vector alone, and
 * ExpectSame compares the two without tolerance. Samples travel as two float slots per frame, even
 * for mono. Further tests pin values worked out by hand, the window length, the treatment of old
 * graph contents, and the abort.
 */
#include "level/measure_level.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "level/level_scale.h"
#include "store_fixture.h"
#include "support/outcome_print.h"

namespace tarvel {
namespace {

using testing::Backing;
using testing::StoreFixture;

struct Measured {
  double level = 0.0;
  double peak = 0.0;
  std::vector<std::uint16_t> envelope;
  GraphBuffers graphs;
};

// Saturates before the cast, since converting an out-of-range double to a 16-bit integer is
// undefined. The cast cuts toward zero, so -7.9 becomes -7.
std::int16_t Graph(double v) {
  return v >= 32767.0 ? 32767 : v <= -32768.0 ? -32768 : static_cast<std::int16_t>(v);
}

// The measurement written out sample by sample in its sequential order.
Measured Reference(const std::vector<float>& x, int channels, std::int64_t step, int iteration,
                   GraphBuffers graphs) {
  const auto n = static_cast<std::int64_t>(x.size() / 2);
  // The window is 3 s at 44100 Hz, or one frame less than a shorter file; a lone frame needs the
  // exception, or its window would be 0.
  const std::int64_t w = n == 1 ? 1 : std::min<std::int64_t>(132300, n - 1);
  Measured m;
  m.graphs = graphs;
  m.envelope.assign(n, 0);
  double r = 0, big = 0, hi = 0, lo = 0;
  // Files under 4096 frames arrive with step 0; one frame per bucket also keeps the divisions
  // below valid.
  const std::int64_t s = step > 0 ? step : 1;
  // Buckets that a short file never reaches are cleared. The before graphs are touched only in
  // iteration 0.
  for (std::int64_t k = n; k < kGraphBuckets; ++k) {
    if (iteration == 0) m.graphs.beforeMax[k] = m.graphs.beforeMin[k] = 0;
    m.graphs.afterMax[k] = m.graphs.afterMin[k] = 0;
  }
  for (std::int64_t u = 0; u < n; ++u) {
    for (int c = 0; c < channels; ++c) {
      const float v = x[2 * u + c];
      const auto mag = static_cast<std::uint16_t>(std::min(std::fabs(v), 65535.0f));
      // The first channel always writes, and the second replaces it when it is at least as large,
      // so the frame keeps its larger magnitude, cut to a whole number and capped at 65535.
      if (c == 0 || std::fabs(v) >= m.envelope[u]) m.envelope[u] = mag;
      // The extremes restart at the first channel of each bucket's first frame and then run over
      // both channels.
      if (c == 0 && u % s == 0) hi = lo = v;
      if (v > hi) hi = v;
      if (v < lo) lo = v;
      // Frames left over after the last full bucket still count for level, peak and envelope, but
      // appear in no graph.
      if (u / s < kGraphBuckets) {
        const std::size_t k = u / s;
        if (iteration == 0) {
          m.graphs.beforeMax[k] = Graph(hi);
          m.graphs.beforeMin[k] = Graph(lo);
        }
        m.graphs.afterMax[k] = Graph(hi);
        m.graphs.afterMin[k] = Graph(lo);
      }
      // The order is part of the expected result: add the new square, drop the one w frames back,
      // then compare, channel by channel. Double addition rounds at each step, so another order
      // could change the last bits of the level.
      r += static_cast<double>(v) * v;
      if (u >= w) r -= static_cast<double>(x[2 * (u - w) + c]) * x[2 * (u - w) + c];
      if (big < r) big = r;
      if (std::fabs(v) >= m.peak) m.peak = std::fabs(v);
    }
  }
  // The largest window sum becomes a root mean square over w frames of all channels. An empty file
  // would have w = -1, so it is answered with 0 here.
  m.level = n > 0 ? std::sqrt(big / (static_cast<double>(w) * channels)) : 0.0;
  return m;
}

Measured Measure(const std::vector<float>& x, int channels, Backing backing, int iteration,
                 const GraphBuffers& graphs = {}) {
  const auto n = static_cast<std::int64_t>(x.size() / 2);
  StoreFixture fx(channels, n, backing);
  testing::WriteWorking(fx.store, x);
  // Gives 0 for files shorter than kGraphBuckets, the case Reference treats as one frame per
  // bucket.
  fx.ctx.bucketStep = n / kGraphBuckets;
  fx.ctx.measured = graphs;
  // One unit is one sample of one channel; the pass must have counted exactly this many when it
  // ends.
  fx.ctx.totalUnits = static_cast<double>(n) * channels;
  EXPECT_EQ(MeasureLevel(iteration, fx.ctx), kDone);
  EXPECT_EQ(fx.ctx.unitsDone, static_cast<double>(n) * channels);
  return {fx.ctx.figures.levelAmplitude, fx.ctx.figures.measuredPeak,
          testing::ReadFrameEnvelope(fx.store), fx.ctx.measured};
}

// Spreads interleaved samples over two slots per frame: mono {a, b} becomes {a, 0, b, 0}, while
// stereo keeps its order.
std::vector<float> Slots(const std::vector<std::int16_t>& samples, int channels) {
  std::vector<float> x(samples.size() / channels * 2, 0.0f);
  for (std::size_t i = 0; i < samples.size(); ++i) x[2 * (i / channels) + i % channels] = samples[i];
  return x;
}

void ExpectSame(const Measured& got, const Measured& want) {
  EXPECT_EQ(got.level, want.level);  // bit for bit
  EXPECT_EQ(got.peak, want.peak);
  EXPECT_EQ(got.envelope, want.envelope);
  EXPECT_EQ(got.graphs.beforeMax, want.graphs.beforeMax);
  EXPECT_EQ(got.graphs.beforeMin, want.graphs.beforeMin);
  EXPECT_EQ(got.graphs.afterMax, want.graphs.afterMax);
  EXPECT_EQ(got.graphs.afterMin, want.graphs.afterMin);
}

TEST(MeasureLevel, FullScaleStretchesMeasure100Db) {
  const std::int64_t n = 44100 * 8;
  std::vector<float> square(2 * n, 0.0f);
  std::vector<float> burst(2 * n, 0.0f);
  for (std::int64_t u = 0; u < n; ++u) square[2 * u] = square[2 * u + 1] = (u / 50) % 2 ? 32767.0f : -32767.0f;
  // The burst lasts from second 2 to second 5, exactly one window, so the loudest window is at
  // full scale although the rest of the file is silent.
  for (std::int64_t u = 44100 * 2; u < 44100 * 5; ++u) burst[2 * u] = burst[2 * u + 1] = (u % 2) ? 32767.0f : -32767.0f;
  for (const auto* x : {&square, &burst}) {
    const Measured m = Measure(*x, 2, Backing::Memory, 0);
    EXPECT_NEAR(AmplitudeToDb(m.level), 100.0, 1e-9);
    EXPECT_EQ(m.peak, 32767.0);
  }
}

TEST(MeasureLevel, WindowIsThreeSecondsOrTheFileLessOneFrame) {
  EXPECT_EQ(MeasureWindowFrames(44100, 132301), 132300);
  EXPECT_EQ(MeasureWindowFrames(44100, 1000000), 132300);
  EXPECT_EQ(MeasureWindowFrames(44100, 132300), 132299);
  EXPECT_EQ(MeasureWindowFrames(44100, 2), 1);
  EXPECT_EQ(MeasureWindowFrames(44100, 1), 1);  // a lone frame is its own window
}

TEST(MeasureLevel, StereoEnvelopeHoldsTheLargerMagnitude) {
  const Measured m = Measure({3.7f, -9.2f, -65537.0f, 2.0f, 0.0f, -0.5f, 70000.0f, 80000.0f}, 2, Backing::Memory, 0);
  // Per frame the larger of 3.7 and 9.2 gives 9, 65537 is capped to 65535, 0.5 is cut to 0, and
  // 80000 is capped too. The peak below keeps its uncapped value.
  EXPECT_EQ(m.envelope, (std::vector<std::uint16_t>{9, 65535, 0, 65535}));
  EXPECT_EQ(m.peak, 80000.0);
  // Beyond ±32767 the graphs saturate at the 16-bit limits.
  EXPECT_EQ(m.graphs.afterMax[1], 2);
  EXPECT_EQ(m.graphs.afterMin[1], -32768);
  EXPECT_EQ(m.graphs.afterMax[3], 32767);
}

TEST(MeasureLevel, OneFrameIsItsOwnLevelAndEmptyFilesMeasureZero) {
  // (300² + 400²) / 2 = 125000 is the mean square over both channels.
  EXPECT_DOUBLE_EQ(Measure({300.0f, -400.0f}, 2, Backing::Memory, 0).level, std::sqrt(125000.0));
  EXPECT_DOUBLE_EQ(Measure({-500.0f, 0.0f}, 1, Backing::Memory, 0).level, 500.0);
  const Measured empty = Measure({}, 2, Backing::Memory, 0);
  EXPECT_EQ(empty.level, 0.0);
  EXPECT_EQ(empty.graphs.afterMax, GraphBuffer{});
}

TEST(MeasureLevel, BucketsOfTenWithATailAndOnlyTheFirstMeasurementWritesBefore) {
  // 40965 frames make a step of 10: 4096 full buckets and a tail of 5 frames.
  const std::int64_t n = 4096 * 10 + 5;
  std::vector<float> x(2 * n, 0.0f);
  for (std::int64_t u = 0; u < n; ++u) {
    x[2 * u] = static_cast<float>(u % 10);
    // The right channel falls by 1 per bucket, so the minimum of bucket k is -k, while the left
    // channel's maximum is 9 in each.
    x[2 * u + 1] = -static_cast<float>(u / 10);
  }
  x[2 * (n - 1)] = 30000.0f;  // in no bucket
  GraphBuffers old;
  // The marker 77 must survive iteration 2 and be overwritten in iteration 0.
  old.beforeMax.fill(77);
  for (int iteration : {0, 2}) {
    const Measured m = Measure(x, 2, Backing::Memory, iteration, old);
    EXPECT_EQ(m.graphs.afterMax[4095], 9);
    EXPECT_EQ(m.graphs.afterMin[4095], -4095);
    EXPECT_EQ(m.graphs.afterMin[17], -17);
    EXPECT_EQ(m.graphs.beforeMax[4095], iteration == 0 ? 9 : 77);
    ExpectSame(m, Reference(x, 2, 10, iteration, old));
  }
}

TEST(MeasureLevel, ShortFilesGiveOneBucketPerFrameAndClearTheRest) {
  GraphBuffers old;
  // Stale values that must be gone afterwards, also in the buckets past the three frames.
  old.afterMax.fill(99);
  old.beforeMin.fill(-99);
  const std::vector<float> x = {5.5f, 0, -7.9f, 0, 12.0f, 0};
  const Measured m = Measure(x, 1, Backing::Memory, 0, old);
  EXPECT_EQ(m.graphs.afterMax[0], 5);
  EXPECT_EQ(m.graphs.afterMin[1], -7);
  EXPECT_EQ(m.graphs.afterMax[3], 0);
  EXPECT_EQ(m.graphs.beforeMin[4095], 0);
  ExpectSame(m, Reference(x, 1, 0, 0, old));
}

// Whole-number material takes the fast exact route, fractional material the
// plain chain; both must equal the sequential double sum bit for bit.
class MeasureLevelExact : public ::testing::TestWithParam<std::tuple<int, Backing>> {};

TEST_P(MeasureLevelExact, MatchesTheSequentialSumOnMusicLikeMaterial) {
  const auto [channels, backing] = GetParam();
  // 308713 frames give a step of 75 and leave a tail of 1513 frames outside the graphs.
  const std::int64_t n = 44100 * 7 + 13;
  std::vector<float> x = Slots(testing::MusicLike(channels, n, 11, 0.7, false), channels);
  Measured got = Measure(x, channels, backing, 0);
  ExpectSame(got, Reference(x, channels, n / kGraphBuckets, 0, {}));
  // Fractions in one stretch (as the repair leaves them).
  for (std::int64_t u = 100000; u < 300000; ++u) x[2 * u] *= 1.0001f;
  // The first slot is now fractional in the middle of the file only, so whole and fractional
  // stretches meet within one measurement.
  got = Measure(x, channels, backing, 1);
  ExpectSame(got, Reference(x, channels, n / kGraphBuckets, 1, {}));
}

INSTANTIATE_TEST_SUITE_P(ChannelsAndBackings, MeasureLevelExact,
                         ::testing::Combine(::testing::Values(1, 2),
                                            ::testing::Values(Backing::Memory, Backing::Files)));

// The 3-second window reaches back across a window boundary of the store.
TEST(MeasureLevel, LongFileIsTheSameInMemoryAndInFiles) {
  const std::int64_t n = 4194304 + 200000;
  std::vector<float> x = Slots(testing::MusicLike(2, n, 5, 0.5, true), 2);
  // Raises 60000 frames on each side of the boundary; the 120000 together fit into one window of
  // 132300 frames. Odd samples become halves.
  for (std::int64_t u = 4194304 - 60000; u < 4194304 + 60000; ++u) x[2 * u] *= 1.5f;
  const Measured memory = Measure(x, 2, Backing::Memory, 0);
  ExpectSame(memory, Reference(x, 2, n / kGraphBuckets, 0, {}));
  // The memory result already equals the reference, so matching it ties the file-backed run to the
  // sequential sum too.
  ExpectSame(Measure(x, 2, Backing::Files, 0), memory);
}

TEST(MeasureLevel, AbortStopsWithTheAbortText) {
  StoreFixture fx(1, 10, Backing::Files);
  // Raised before the call, so the pass must notice the flag even in a file of ten frames.
  fx.state.abort = true;
  EXPECT_EQ(MeasureLevel(0, fx.ctx), kFailed);
  EXPECT_EQ(fx.state.outcome.load(), Outcome::Aborted);
}

}  // namespace
}  // namespace tarvel
