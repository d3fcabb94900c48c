#include "dsp/clip_recover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "level/number_text.h"
#include "store_fixture.h"

namespace tarvel {
namespace {

using testing::Backing;
using testing::StoreFixture;

// The repair figure as the row shows it ("%.4f"); empty without one.
std::string RepairCell(const std::optional<double>& repair) { return repair ? FixedText(*repair, 4) : ""; }

TEST(ClipRecover, MinimumRunLength) {
  const std::vector<std::tuple<double, double, int>> cases = {
      {32767.0, 1.0, 3},     {-32767.0, 1.0, 3},   {30309.475, 1.0, 4}, {30400.0, 1.0, 3},
      {29000.0, 1.0, 4},     {27851.95, 1.0, 5},   {40000.0, 1.0, 3},   {24575.25, 0.75, 3},
      {std::nan(""), 1.0, 3},
  };
  for (const auto& [v, k, n] : cases) EXPECT_EQ(MinimumRun(v, k), n) << v << " at " << k;
}

TEST(ClipRecover, PeakModelCases) {
  // Symmetric slopes: apex halfway, below full scale, no fit.
  PeakModel m = ModelPeak(30000, 10, 20, 1000, -1000);
  EXPECT_EQ(m.p, 15.0);
  EXPECT_EQ(m.a, -100.0);
  EXPECT_EQ(m.b, -100.0);
  EXPECT_EQ(m.apex, 32500.0);
  EXPECT_EQ(m.ql, 0.0);
  EXPECT_EQ(m.qr, 0.0);
  EXPECT_EQ(PeakValue(m, 10, 20, 10), 30000.0);
  EXPECT_EQ(PeakValue(m, 10, 20, 15), 32500.0);
  EXPECT_EQ(PeakValue(m, 10, 20, 20), 30000.0);

  // Apex beyond full scale: the fit factors make it touch 32767 at p.
  m = ModelPeak(30000, 10, 25, 2000, -1000);
  EXPECT_EQ(m.p, 15.0);
  EXPECT_EQ(m.apex, 35000.0);
  EXPECT_NEAR(PeakValue(m, 10, 25, 15), 32767.0, 1e-9);
  EXPECT_EQ(PeakValue(m, 10, 25, 10), 30000.0);
  EXPECT_EQ(PeakValue(m, 10, 25, 25), 30000.0);

  // Equal slopes, or no approach slope: the flat value stays.
  m = ModelPeak(30000, 10, 20, 500, 500);
  EXPECT_EQ(m.p, 10.0);
  EXPECT_EQ(m.apex, 30000.0);
  m = ModelPeak(30000, 10, 20, 0, -500);
  EXPECT_EQ(m.p, 20.0);
  EXPECT_EQ(m.apex, 30000.0);
  EXPECT_EQ(m.b, 0.0);

  // Apex outside the stretch is clamped; curvatures stay as computed.
  m = ModelPeak(30000, 10, 20, 100, 50);
  EXPECT_EQ(m.p, 10.0);
  EXPECT_EQ(m.a, 5.0);
  EXPECT_EQ(m.b, 1.25);
  EXPECT_EQ(m.apex, 29500.0);

  // Negative clipping mirrors it.
  m = ModelPeak(-30000, 10, 20, -1000, 1000);
  EXPECT_EQ(m.apex, -32500.0);
}

std::vector<float> Mono(const std::vector<float>& channel) {
  std::vector<float> slots(2 * channel.size(), 0.0f);
  for (std::size_t f = 0; f < channel.size(); ++f) slots[2 * f] = channel[f];
  return slots;
}

struct RunCase {
  const char* name;
  std::vector<float> signal;
  std::string text;
  bool changed;
};

// Mono signals of 100 frames around one feature.
std::vector<RunCase> RunCases() {
  auto spike = [](int flat) {
    std::vector<float> x(100, 0.0f);
    const float ramp[] = {5000, 10000, 15000, 20000, 25000};
    for (int j = 0; j < 5; ++j) x[20 + j] = ramp[j];
    for (int j = 0; j < flat; ++j) x[25 + j] = 32767.0f;
    for (int j = 0; j < 5; ++j) x[25 + flat + j] = ramp[4 - j];
    return x;
  };
  std::vector<float> withNan(100, 0.0f);
  withNan[20] = std::nanf("");
  std::vector<float> fromStart(100, 0.0f);
  for (int f = 0; f < 12; ++f) fromStart[f] = 32767.0f;
  for (int j = 0; j < 5; ++j) fromStart[12 + j] = 25000.0f - 5000.0f * j;
  return {
      {"run of exactly n = 3", spike(3), "3.0000", true},
      {"run of n - 1", spike(2), "", false},
      // Frames 0..4 are never scanned, so the stretch found at 5 has no
      // approach slope: counted, left alone.
      {"no approach slope", fromStart, "7.0000", false},
      {"eleven frames", std::vector<float>(11, 32767.0f), "", false},
      // A NaN is within no tolerance: no run, nothing counted or touched.
      {"a NaN sample", withNan, "", false},
  };
}

TEST(ClipRecover, RunDetectionAndShare) {
  for (const RunCase& c : RunCases()) {
    StoreFixture fx(1, static_cast<std::int64_t>(c.signal.size()), Backing::Memory);
    fx.ctx.totalUnits = 1e6;
    fx.ctx.result.repair = 99.0;  // stale
    testing::WriteWorking(fx.store, Mono(c.signal));
    ASSERT_EQ(ClipRecover(fx.ctx), kDone) << c.name;
    EXPECT_EQ(RepairCell(fx.ctx.result.repair), c.text) << c.name;
    const std::vector<float> out = testing::ReadWorking(fx.store);
    const std::vector<float> in = Mono(c.signal);
    EXPECT_EQ(std::memcmp(out.data(), in.data(), in.size() * sizeof(float)) != 0, c.changed) << c.name;
  }
}

std::vector<float> SineWave(std::int64_t frames, double amplitude, double period, double limit) {
  std::vector<float> x(frames);
  for (std::int64_t f = 0; f < frames; ++f) {
    const double v = amplitude * std::sin(2.0 * std::numbers::pi * f / period);
    x[f] = static_cast<float>(std::clamp(std::round(v), -limit, limit));
  }
  return x;
}

TEST(ClipRecover, UnclippedSinesStayUntouched) {
  // A 1000 Hz sine never stays within 80 long enough; a 20 Hz one does, but
  // its rebuilt tops stay below full scale, so nothing is scaled either.
  for (double period : {44.1, 2205.0}) {
    const std::vector<float> slots = Mono(SineWave(44100, 30000, period, 32767));
    StoreFixture fx(1, 44100, Backing::Memory);
    fx.ctx.totalUnits = 1e6;
    testing::WriteWorking(fx.store, slots);
    ASSERT_EQ(ClipRecover(fx.ctx), kDone);
    EXPECT_FALSE(fx.ctx.result.repair) << period;
    EXPECT_EQ(testing::ReadWorking(fx.store), slots) << period;
  }
}

TEST(ClipRecover, HardClippedSineIsScaledAndRebuilt) {
  // Period 100, amplitude 40000 clipped at ±32767: flat tops of 19 samples
  // at frames 16..34 (+100m) and troughs at 66..84 (+100m). The right
  // channel is quieter than the threshold and only gets scaled.
  constexpr std::int64_t kFrames = 1000;
  const std::vector<float> left = SineWave(kFrames, 40000, 100, 32767);
  std::vector<float> slots(2 * kFrames);
  for (std::int64_t f = 0; f < kFrames; ++f) {
    slots[2 * f] = left[f];
    slots[2 * f + 1] = std::trunc(-0.5f * left[f]);
  }
  StoreFixture fx(2, kFrames, Backing::Memory);
  fx.ctx.totalUnits = 1e7;
  testing::WriteWorking(fx.store, slots);
  ASSERT_EQ(ClipRecover(fx.ctx), kDone);
  EXPECT_EQ(RepairCell(fx.ctx.result.repair), "19.0000");  // 20 tops × 19 samples of 2000
  EXPECT_EQ(fx.ctx.unitsDone, 4.0 * kFrames);  // two sweeps over both channels
  const std::vector<float> out = testing::ReadWorking(fx.store);

  // One scale factor for everything outside the tops, between 0.75 and 1.
  const double k = out[2 * 10 + 1] / static_cast<double>(slots[2 * 10 + 1]);
  EXPECT_GE(k, 0.75);
  EXPECT_LT(k, 1.0);
  for (std::int64_t f = 0; f < kFrames; ++f) {
    const bool inTop = (f % 50) >= 16 && (f % 50) <= 35;
    ASSERT_NEAR(out[2 * f + 1], slots[2 * f + 1] * k, 0.01) << f;
    if (!inTop) {
      ASSERT_NEAR(out[2 * f], slots[2 * f] * k, 0.01) << f;
    }
    ASSERT_LE(std::fabs(out[2 * f]), 32767.0f) << f;
  }
  // Each top rises to one apex above the scaled flat level and falls again.
  for (std::int64_t top = 16; top < kFrames; top += 50) {
    const double sign = left[top] > 0 ? 1.0 : -1.0;
    std::vector<double> y;
    for (std::int64_t f = top; f <= top + 19; ++f) y.push_back(sign * out[2 * f]);
    const auto apex = std::max_element(y.begin(), y.end());
    EXPECT_GT(*apex, 32767.0 * k + 1000.0) << top;
    EXPECT_TRUE(std::is_sorted(y.begin(), apex + 1)) << top;
    EXPECT_TRUE(std::is_sorted(apex, y.end(), std::greater<>())) << top;
  }
}

}  // namespace
}  // namespace tarvel
