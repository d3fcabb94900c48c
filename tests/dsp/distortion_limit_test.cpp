#include "dsp/distortion_limit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "store_fixture.h"

namespace tarvel {
namespace {

using testing::Backing;
using testing::StoreFixture;

TEST(DistortionLimit, AmplitudeBins) {
  const std::vector<std::pair<float, int>> cases = {
      {0.0f, 0},      {1.0f, 0},          {-1.0f, 0},        {2.0f, 1},      {-2.0f, 1},
      {1.5f, 1},      {32767.0f, 32766},  {-32768.0f, 32767}, {40000.0f, 32767},
      {-1e30f, 32767}, {std::nanf(""), 32767},
  };
  for (const auto& [x, bin] : cases) EXPECT_EQ(AmplitudeBin(x), bin) << x;
}

struct ScanCase {
  const char* name;
  std::vector<std::pair<int, std::uint64_t>> bins;  // bin, count
  double level, target;
  bool limiterOn;
  double limit;
  double figure, newTarget;
};

TEST(DistortionLimit, HistogramScan) {
  const std::vector<ScanCase> cases = {
      // g = 2, clip bin 16383: share of amplitude in bins 16383 and above.
      {"limiter off: share at or above the clip bin", {{100, 10}, {20000, 1}, {30000, 2}}, 1000,
       2000, false, 0.0, 80000.0 * 100.0 / 81000.0, 2000},
      {"limit 0 stops at the top bin", {{100, 10}, {20000, 1}}, 1000, 2000, true, 0.0, 0.0, 1000},
      {"top bin alone over the limit", {{32767, 1}, {100, 1000}}, 1000, 2000, true, 20.0, 0.0,
       1000},
      // Stop at 15999: new clip bin 16000, gain 32767/16000, which maps back
      // to bin 15999, so the recomputed figure includes that bin again.
      {"stop and recompute", {{15999, 1}, {100, 1000}}, 1000, 4000, true, 10.0,
       15999.0 * 100.0 / 115999.0, 32767.0 * 1000.0 / 16000},
      // Never at the limit above bin c; bin c itself passes it without a stop.
      {"limit reached only at the clip bin", {{100, 10}, {20000, 1}, {30000, 2}, {16383, 5}}, 1000,
       2000, true, 99.0, (80000.0 + 16383.0 * 5) * 100.0 / (81000.0 + 16383.0 * 5), 2000},
      {"no amplitude at all", {{0, 500}}, 1000, 2000, true, 0.0, 0.0, 2000},
      {"no raising needed", {{30000, 5}}, 3000, 2000, true, 0.0, 0.0, 2000},
  };
  for (const ScanCase& c : cases) {
    auto histogram = std::make_unique<AmplitudeHistogram>();
    for (const auto& [bin, count] : c.bins) (*histogram)[bin] = count;
    const DistortionOutcome out = ScanHistogram(*histogram, c.level, c.target, c.limiterOn, c.limit);
    EXPECT_EQ(out.figure, c.figure) << c.name;
    EXPECT_EQ(out.target, c.newTarget) << c.name;
  }
}

// Fills the working copy with `slots`, sets level and target, limiter off.
void PrepareRaise(StoreFixture& fx, const std::vector<float>& slots, double level, double target) {
  testing::WriteWorking(fx.store, slots);
  fx.ctx.figures.levelAmplitude = level;
  fx.ctx.figures.targetAmplitude = target;
  fx.ctx.totalUnits = 10.0 * static_cast<double>(slots.size());
  fx.ctx.options.limiterOn = false;
}

TEST(DistortionLimit, PassCountsOnlyTheFilesChannels) {
  constexpr std::int64_t kFrames = 100000;
  StoreFixture fx(1, kFrames, Backing::Memory);
  std::vector<float> slots(2 * kFrames, 32767.0f);  // slot 1 unused by a mono file
  auto histogram = std::make_unique<AmplitudeHistogram>();
  for (std::int64_t f = 0; f < kFrames; ++f) {
    slots[2 * f] = static_cast<float>(std::trunc(30000.0 * std::sin(f * 0.01)));
    ++(*histogram)[AmplitudeBin(slots[2 * f])];
  }
  PrepareRaise(fx, slots, 14000, 20000);

  ASSERT_EQ(DistortionLimit(0.1, fx.ctx), kDone);
  EXPECT_EQ(fx.ctx.distortionFigure, ScanHistogram(*histogram, 14000, 20000, false, 0.1).figure);
  EXPECT_GT(fx.ctx.distortionFigure, 0.0);
  EXPECT_EQ(fx.ctx.figures.targetAmplitude, 20000);
  EXPECT_EQ(fx.ctx.unitsDone, static_cast<double>(kFrames));

  fx.ctx.options.limiterOn = true;
  ASSERT_EQ(DistortionLimit(0.0, fx.ctx), kDone);
  EXPECT_EQ(fx.ctx.distortionFigure, 0.0);
  EXPECT_EQ(fx.ctx.figures.targetAmplitude, 14000);
}

// The pass bins four slots at a time; every kind of value must land where
// AmplitudeBin puts it (edges, fractions, NaN, beyond full scale).
TEST(DistortionLimit, PassBinsLikeAmplitudeBinInStereo) {
  constexpr std::int64_t kFrames = 50001;  // odd: a frame left for the plain loop
  StoreFixture fx(2, kFrames, Backing::Memory);
  std::vector<float> slots(2 * kFrames);
  const float edges[] = {0.0f, -0.0f, 1.0f, -1.0f, 1.99999f, 32767.0f, -32768.0f, 32767.99f,
                         40000.0f, -1e30f, std::nanf(""), 0.5f, 65535.0f};
  std::uint32_t seed = 12345;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    slots[i] = i % 7 == 0 ? edges[(i / 7) % std::size(edges)]
                          : (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 70000.0f;
  }
  auto histogram = std::make_unique<AmplitudeHistogram>();
  for (float x : slots) ++(*histogram)[AmplitudeBin(x)];
  PrepareRaise(fx, slots, 1000, 1500);
  ASSERT_EQ(DistortionLimit(0.1, fx.ctx), kDone);
  EXPECT_EQ(fx.ctx.distortionFigure, ScanHistogram(*histogram, 1000, 1500, false, 0.1).figure);
}

TEST(DistortionLimit, NoRaisingReadsNothing) {
  StoreFixture fx(2, 1000, Backing::Memory);
  fx.ctx.distortionFigure = 5.0;
  fx.state.abort = true;  // a read would notice the abort
  for (double level : {9235.0, 20000.0, 0.0, std::nan("")}) {
    fx.ctx.figures.levelAmplitude = level;
    fx.ctx.figures.targetAmplitude = 9235.0;
    EXPECT_EQ(DistortionLimit(0.1, fx.ctx), kDone) << level;
    EXPECT_EQ(fx.ctx.distortionFigure, 0.0);
    EXPECT_EQ(fx.ctx.figures.targetAmplitude, 9235.0);
    EXPECT_EQ(fx.ctx.unitsDone, 0.0);
  }
}

}  // namespace
}  // namespace tarvel
