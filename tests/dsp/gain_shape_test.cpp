/*
 * Checks the gain rule for one frame first, then the whole pass that applies it. Table cases go
 * through PlanGain and FrameGain without a store. The pass tests fill a fixture's working copy,
 * frame envelope and figures, run GainShape and compare the slots with Reference or with literal
 * values. Comparisons are exact, so a kernel that rounds in another order fails.
 */
#include "dsp/gain_shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "dsp/sample_access.h"
#include "store_fixture.h"

namespace tarvel {
namespace {

using testing::Backing;
using testing::StoreFixture;

// Arguments go peak, level, target. All three are doubles, so a swapped pair still compiles and
// tests another case.
LevelFigures Figures(double peak, double level, double target) {
  LevelFigures f;
  f.measuredPeak = peak;
  f.levelAmplitude = level;
  f.targetAmplitude = target;
  return f;
}

struct GainCase {
  const char* name;
  GainMode mode;
  LevelFigures figures;
  // Unsigned, so it can hold 32768, the magnitude of the lowest 16-bit sample.
  std::uint16_t envelope;
  double expected;
};

TEST(GainShape, FrameGainFollowsModeCapsAndReduction) {
  const double G = 9235.0 / 2000.0;  // plain gain for L = 2000, T = 9235
  // Peak 30000 and level 500 give G = 18.47, but 2.5 · 32767/30000 = 2.73 is smaller and wins. In
  // Approach, level 100 gives 92.35, which envelope 10 does not limit, so the fixed cap of 20
  // applies.
  const std::vector<GainCase> cases = {
      {"maximize: full-scale envelope", GainMode::Maximize, Figures(16000, 2000, 9235), 16000,
       32767.0 / 16000},
      {"maximize: envelope 0 gets G", GainMode::Maximize, Figures(16000, 2000, 9235), 0, G},
      {"maximize: G capped at 2.5 H", GainMode::Maximize, Figures(30000, 500, 9235), 0,
       2.5 * (32767.0 / 30000)},
      {"maximize: envelope capped at 2.5 H", GainMode::Maximize, Figures(32767, 2000, 9235), 100,
       2.5},
      {"maximize: envelope 32768 lowers slightly", GainMode::Maximize, Figures(32768, 2000, 9235),
       32768, 32767.0 / 32768},
      {"maximize: silent file keeps gain 1", GainMode::Maximize, Figures(0, 0, 9235), 0, 1.0},
      {"maximize: louder than target still raised", GainMode::Maximize,
       Figures(10000, 12000, 9235), 10000, 32767.0 / 10000},
      {"approach: plain gain", GainMode::Approach, Figures(5000, 2000, 9235), 1000, G},
      {"approach: peak limited", GainMode::Approach, Figures(20000, 2000, 9235), 20000,
       32767.0 / 20000},
      {"approach: cap 20", GainMode::Approach, Figures(100, 100, 9235), 10, 20.0},
      {"approach: reduction ignores envelope", GainMode::Approach, Figures(32767, 12000, 9235),
       30000, 9235.0 / 12000},
      {"approach: silent file gets 0", GainMode::Approach, Figures(0, 0, 9235), 0, 0.0},
      {"approach: NaN level counts as silent", GainMode::Approach, Figures(0, std::nan(""), 9235),
       0, 0.0},
  };
  for (const GainCase& c : cases) {
    const GainPlan plan = PlanGain(c.mode, c.figures);
    EXPECT_EQ(FrameGain(plan, c.envelope), c.expected) << c.name;
  }
}

TEST(GainShape, ExactProductEqualityUsesPlainGain) {
  // e·G = 32767 exactly (G = 32767/7 is not exact, so build one that is).
  const GainPlan plan = PlanGain(GainMode::Approach, Figures(30000, 4.0, 4.0 * 32767.0 / 8192.0));
  // Dividing by 8192 and by 4 changes only the exponent, so G = 3.9998779296875 is held exactly
  // and 8192·G is 32767 without rounding. Without this the next check would not sit on the edge.
  ASSERT_EQ(8192.0 * plan.plain, 32767.0);
  EXPECT_EQ(FrameGain(plan, 8192), plan.plain);
  EXPECT_EQ(FrameGain(plan, 8193), 32767.0 / 8193.0);
}

// The pass written straight from its definition: channel by channel, frame
// by frame, std::trunc and std::min.
std::vector<float> Reference(const std::vector<float>& slots, const std::vector<std::uint16_t>& env,
                             int channels, GainMode mode, const LevelFigures& fig) {
  const double P = fig.measuredPeak, L = fig.levelAmplitude, T = fig.targetAmplitude;
  // A peak or level of 0 gives factor 1 instead of a division by zero.
  const double H = P == 0 ? 1.0 : 32767 / P;
  const double G = L == 0 ? 1.0 : T / L;
  // Reduction exists only in Approach. The envelope then plays no part: each frame gets T/L, or 0
  // when the level is 0.
  const bool R = mode == GainMode::Approach && (L == 0 || L > T);
  std::vector<float> out = slots;
  for (int c = 0; c < channels; ++c) {
    for (std::size_t f = 0; f < env.size(); ++f) {
      const double e = env[f];
      double g;
      if (R) g = L == 0 ? 0.0 : T / L;
      else if (mode == GainMode::Maximize) g = env[f] == 0 ? G : 32767 / e;
      else g = e * G > 32767 ? 32767 / e : G;
      // The cap comes last, so it bounds the envelope's gain as well as the plain one.
      g = std::min(g, mode == GainMode::Maximize ? 2.5 * H : 20.0);
      const double y = out[2 * f + c] * g;
      // The product is clamped first and truncated after, so the lowest value written is -32767,
      // not -32768.
      out[2 * f + c] = y > 32767 ? 32767.0f : y < -32767 ? -32767.0f : static_cast<float>(std::trunc(y));
    }
  }
  return out;
}

TEST(GainShape, PassMatchesDefinitionForBothModesAndChannelCounts) {
  struct PassCase {
    int channels;
    GainMode mode;
    LevelFigures figures;
    std::int64_t frames;
  };
  // More than one block; odd counts leave a last frame without a partner.
  const std::vector<PassCase> cases = {
      {2, GainMode::Maximize, Figures(12000, 3000, 9235), 70001},
      {1, GainMode::Maximize, Figures(12000, 3000, 9235), 70000},
      {2, GainMode::Approach, Figures(12000, 3000, 9235), 70000},
      {2, GainMode::Approach, Figures(12000, 11000, 9235), 70001},  // reduction
      {1, GainMode::Approach, Figures(800, 300, 9235), 70001},      // cap 20
  };
  // Every kernel version must give the definition's bits.
  for (const Kernels* kernels : KernelsHere())
  for (const PassCase& c : cases) {
    const std::int64_t kFrames = c.frames;
    StoreFixture fx(c.channels, kFrames, Backing::Memory);
    std::vector<float> slots(2 * kFrames, 555.5f);  // slot 1 of a mono file must stay
    std::vector<std::uint16_t> env(kFrames);
    for (std::int64_t f = 0; f < kFrames; ++f) {
      const double x = 12000.0 * std::sin(f * 0.0123) * std::sin(f * 0.00011);
      for (int ch = 0; ch < c.channels; ++ch) slots[2 * f + ch] = static_cast<float>(ch ? -0.7 * x : x);
      // Each seventh frame has no margin, and the cast drops the fraction, so the envelope can lie
      // just under the sample. With |x| = 5000.9 the envelope is 5000, the Maximize gain 6.5534
      // and the product about 32772.9, which must be clamped. Frame 0 has envelope 0 and takes the
      // plain gain.
      env[f] = static_cast<std::uint16_t>(std::min(65535.0, std::fabs(x) + (f % 7 == 0 ? 0 : 300)));
    }
    slots[2 * 10] = 2.9f;  // products landing on fractions
    slots[2 * 11] = -0.0f;
    testing::WriteWorking(fx.store, slots);
    testing::WriteFrameEnvelope(fx.store, env);
    fx.ctx.figures = c.figures;
    fx.ctx.totalUnits = 10.0 * kFrames;
    fx.ctx.kernels = kernels;

    ASSERT_EQ(GainShape(c.mode, fx.ctx), kDone);
    EXPECT_EQ(testing::ReadWorking(fx.store), Reference(slots, env, c.channels, c.mode, c.figures))
        << c.channels << " channels, mode " << static_cast<int>(c.mode) << ", " << kernels->name;
    // Progress counts one unit per frame and used channel, so a mono file's second slot adds
    // nothing.
    EXPECT_EQ(fx.ctx.unitsDone, static_cast<double>(kFrames) * c.channels);
  }
}

TEST(GainShape, PairWriteBackMatchesScalarBitForBit) {
  const double values[] = {0.0, -0.0, 0.4, -0.4, 2.9, -2.9, 32766.99, 32767.0, 32767.5, -32767.5,
                           -32768.0, 40000.0, -40000.0, 2147483648.0, -3e9, 1e300,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), std::nan("")};
  for (double a : values) {
    // The partner value varies to show that neither half of a pair affects the other, even when
    // one is NaN.
    for (double b : {1.5, -0.0, std::nan("")}) {
      float pair[2];
      StoreFloatPair(pair, TruncToSampleRange(MakePair(a, b)));
      const float scalar[2] = {TruncToSampleRange(a), TruncToSampleRange(b)};
      // Compares bytes because == would take -0 and 0 as equal and would reject two equal NaNs.
      EXPECT_EQ(std::memcmp(pair, scalar, sizeof pair), 0) << a << ", " << b;
    }
  }
  // The loop shows only that pair and scalar agree; this fixes the value they agree on.
  EXPECT_EQ(TruncToSampleRange(std::nan("")), 0.0f);
}

TEST(GainShape, WriteBackTruncatesAndClamps) {
  StoreFixture fx(1, 8, Backing::Memory);
  testing::WriteWorking(fx.store, {2.9f, 0, -2.9f, 0, 20000.0f, 0, -20000.0f, 0, 32767.0f, 0,
                                   -32767.0f, 0, 0.4f, 0, -0.4f, 0});
  testing::WriteFrameEnvelope(fx.store, std::vector<std::uint16_t>(8, 0));
  fx.ctx.figures = Figures(0, 0, 9235);  // Maximize, envelope 0: gain G = 1
  ASSERT_EQ(GainShape(GainMode::Maximize, fx.ctx), kDone);
  const std::vector<float> out = testing::ReadWorking(fx.store);
  const std::vector<float> expected{2, -2, 20000, -20000, 32767, -32767, 0, 0};
  for (int f = 0; f < 8; ++f) EXPECT_EQ(out[2 * f], expected[f]) << f;
  EXPECT_TRUE(std::signbit(out[2 * 7]));  // trunc(−0.4) is −0, as std::trunc gives

  // Envelope 1 is far below the samples, so the peak limit stays out of the way and the clamp
  // alone must stop 20000 · 4.6175 = 92350. The small values show truncation: 3 · 4.6175 = 13.85
  // becomes 13.
  fx.ctx.figures = Figures(32767, 2000, 9235);
  testing::WriteWorking(fx.store, {20000, 0, -20000, 0, 3, 0, -3, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  testing::WriteFrameEnvelope(fx.store, std::vector<std::uint16_t>(8, 1));
  ASSERT_EQ(GainShape(GainMode::Approach, fx.ctx), kDone);  // G = 4.6175
  const std::vector<float> raised = testing::ReadWorking(fx.store);
  EXPECT_EQ(raised[0], 32767.0f);
  EXPECT_EQ(raised[2], -32767.0f);
  EXPECT_EQ(raised[4], 13.0f);
  EXPECT_EQ(raised[6], -13.0f);
}

}  // namespace
}  // namespace tarvel
