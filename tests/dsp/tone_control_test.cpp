/*
 * Checks the tone correction in its parts and as a whole. FactorsFromSpectrum turns a magnitude
 * spectrum into a low and a high factor, and two shelf filters are judged by their frequency
 * response. ToneAnalyze and ToneApply then run on a working copy: the first delivers the factors
 * that the second takes, along with the same corner frequencies.
 */
#include "dsp/tone_control.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "dsp/real_fft.h"
#include "store_fixture.h"

namespace tarvel {
namespace {

using testing::Backing;
using testing::StoreFixture;

BandFactors FlatSpectrumFactors(double value) {
  std::array<double, kToneHalf> spectrum;
  spectrum.fill(value);
  return FactorsFromSpectrum(spectrum, 44100.0, 120.0, 7000.0);
}

TEST(ToneControl, FactorsOfFlatSpectra) {
  const BandFactors silent = FlatSpectrumFactors(0.0);
  EXPECT_EQ(silent.low, 3.0);
  EXPECT_EQ(silent.high, 1.0);
  const BandFactors quiet = FlatSpectrumFactors(1000.0);
  EXPECT_EQ(quiet.low, 3.0);
  EXPECT_EQ(quiet.high, 1.0);
  const BandFactors loud = FlatSpectrumFactors(10000.0);
  // Silence and a level of 1000 both end at the upper limit 3; this louder spectrum falls between
  // the limits 1 and 3.
  EXPECT_NEAR(loud.low, 1.889, 0.0005);
  EXPECT_EQ(loud.high, 1.0);
}

TEST(ToneControl, OddCornersDoNotLeaveTheSpectrum) {
  std::array<double, kToneHalf> spectrum;
  // Corners at zero, at half the sample rate, negative, far too high, in swapped order and NaN.
  // The factors must still lie within 1 to 3, and a NaN factor would fail these comparisons too.
  for (const auto& [low, high] : std::vector<std::pair<double, double>>{
           {0.0, 7000.0}, {120.0, 22050.0}, {-5.0, 1e9}, {7000.0, 120.0}, {std::nan(""), 0.0}}) {
    spectrum.fill(5000.0);
    const BandFactors f = FactorsFromSpectrum(spectrum, 44100.0, low, high);
    EXPECT_GE(f.low, 1.0);
    EXPECT_LE(f.low, 3.0);
    EXPECT_GE(f.high, 1.0);
    EXPECT_LE(f.high, 3.0);
  }
}

double ResponseAt(const Biquad& q, double f, double fs) {
  const double w = 2.0 * std::numbers::pi * f / fs;
  auto mag = [w](double c0, double c1, double c2) {
    const double re = c0 + c1 * std::cos(w) + c2 * std::cos(2 * w);
    const double im = -c1 * std::sin(w) - c2 * std::sin(2 * w);
    return std::hypot(re, im);
  };
  // The response is the numerator's magnitude over the denominator's on the unit circle, with the
  // leading feedback coefficient taken as 1. At 0 Hz this is (b0 + b1 + b2) / (1 + a1 + a2).
  return mag(q.b0, q.b1, q.b2) / mag(1.0, q.a1, q.a2);
}

TEST(ToneControl, ShelvesRaiseTheirBandByTheFactor) {
  const Biquad low = LowShelf(120.0, 3.0, 44100.0);
  EXPECT_NEAR(ResponseAt(low, 0.0, 44100.0), 3.0, 1e-9);
  EXPECT_NEAR(ResponseAt(low, 22050.0, 44100.0), 1.0, 1e-9);
  // At its corner the shelf has reached half of its raise in decibels, which is the square root of
  // the factor: 1.732 for 3.
  EXPECT_NEAR(ResponseAt(low, 120.0, 44100.0), std::sqrt(3.0), 1e-6);
  const Biquad high = HighShelf(7000.0, 2.0, 44100.0);
  EXPECT_NEAR(ResponseAt(high, 0.0, 44100.0), 1.0, 1e-9);
  EXPECT_NEAR(ResponseAt(high, 22050.0, 44100.0), 2.0, 1e-9);
}

std::vector<float> Tone(std::int64_t frames, int channels, const std::vector<std::pair<double, double>>& parts) {
  std::vector<float> slots(2 * frames, 0.0f);
  for (std::int64_t f = 0; f < frames; ++f) {
    double x = 0.0;
    for (const auto& [hz, amp] : parts) x += amp * std::sin(2.0 * std::numbers::pi * hz * f / 44100.0);
    // The second channel gets half the signal, so mixed-up channels show. Halving comes before
    // truncation: 7.9 gives 7 and 3, not 7 and 3.5.
    for (int c = 0; c < channels; ++c) slots[2 * f + c] = static_cast<float>(std::trunc(c ? 0.5 * x : x));
  }
  return slots;
}

TEST(ToneControl, AnalyzeUsesWholeBlocksOfAllChannels) {
  // 4097 frames: no block; 4098: one block per channel, pooled.
  const std::vector<float> slots = Tone(4098, 2, {{3000.0, 9000.0}, {60.0, 3000.0}});
  for (std::int64_t frames : {4097, 4098}) {
    StoreFixture fx(2, frames, Backing::Memory);
    fx.ctx.totalUnits = 1e6;
    testing::WriteWorking(fx.store, std::vector<float>(slots.begin(), slots.begin() + 2 * frames));
    double gL = 0, gH = 0;
    ASSERT_EQ(ToneAnalyze(120.0, 7000.0, fx.ctx, gL, gH), kDone);
    // Progress covers the frames of both channels even when no whole block was found.
    EXPECT_EQ(fx.ctx.unitsDone, 2.0 * frames);

    // Starts at zero, so with 4097 frames the expected factors are those of a silent spectrum.
    std::array<double, kToneHalf> expected{};
    if (frames == 4098) {
      RealFftTables tables;
      for (int c = 0; c < 2; ++c) {
        std::vector<double> block(kToneBlock);
        for (int j = 0; j < kToneBlock; ++j) block[j] = slots[2 * j + c];
        RealFft(kToneBlock, 1, block.data(), tables);
        for (int k = 0; k < kToneHalf; ++k) {
          // For k = 0 the pair holds the two packed real values, bins 0 and n/2, and their joint
          // magnitude is what counts as bin 0. The factors are compared exactly, so the steps keep
          // this order: scale each magnitude, add, then divide by the number of blocks.
          expected[k] += std::sqrt(block[2 * k] * block[2 * k] + block[2 * k + 1] * block[2 * k + 1]) / kToneHalf;
        }
      }
      for (double& v : expected) v /= 2.0;
    }
    const BandFactors f = FactorsFromSpectrum(expected, 44100.0, 120.0, 7000.0);
    EXPECT_EQ(gL, f.low) << frames;
    EXPECT_EQ(gH, f.high) << frames;
    if (frames == 4097) {
      EXPECT_EQ(gL, 3.0);
    }
  }
}

TEST(ToneControl, ApplyWithUnitFactorsTouchesNothing) {
  StoreFixture fx(2, 1000, Backing::Memory);
  const std::vector<float> slots = Tone(1000, 2, {{440.0, 5000.0}});
  testing::WriteWorking(fx.store, slots);
  // With the abort set, kDone shows that unit factors return before the pass looks at the flag.
  fx.state.abort = true;
  ASSERT_EQ(ToneApply(120.0, 7000.0, 1.0, 1.0, fx.ctx), kDone);
  EXPECT_EQ(testing::ReadWorking(fx.store), slots);
  EXPECT_EQ(fx.ctx.unitsDone, 0.0);
}

double PeakAfter(const std::vector<float>& slots, int channel, std::int64_t from) {
  double peak = 0.0;
  // The caller chooses a start frame late enough to leave out the filter's settling time.
  for (std::size_t f = from; f < slots.size() / 2; ++f) peak = std::max(peak, std::fabs(double(slots[2 * f + channel])));
  return peak;
}

TEST(ToneControl, LowShelfKeepsBassAndLowersTheRest) {
  // gL = 3, gH = 1: output scale 1/3, so 40 Hz keeps its level and 3 kHz
  // drops by a factor 3. Each channel has its own filter state.
  constexpr std::int64_t kFrames = 44100;
  for (double hz : {40.0, 3000.0}) {
    StoreFixture fx(2, kFrames, Backing::Memory);
    fx.ctx.totalUnits = 1e6;
    const std::vector<float> slots = Tone(kFrames, 2, {{hz, 9000.0}});
    testing::WriteWorking(fx.store, slots);
    ASSERT_EQ(ToneApply(120.0, 7000.0, 3.0, 1.0, fx.ctx), kDone);
    const std::vector<float> out = testing::ReadWorking(fx.store);
    const double expected = hz < 100 ? 9000.0 : 3000.0;
    EXPECT_NEAR(PeakAfter(out, 0, 22050), expected, expected * 0.03) << hz;
    // The allowance is still 3 % of the first channel's level, so it is 6 % of this one: 4500 ±
    // 270 at 40 Hz.
    EXPECT_NEAR(PeakAfter(out, 1, 22050), expected / 2, expected * 0.03) << hz;
    EXPECT_EQ(fx.ctx.unitsDone, 2.0 * kFrames);
    // The output must again be whole sample values, although the filters work with fractions.
    for (float v : out) ASSERT_EQ(v, std::trunc(v));
  }
}

TEST(ToneControl, StereoFiltersEachChannelExactlyLikeMono) {
  // Stereo runs both channels side by side; each must equal a mono run.
  constexpr std::int64_t kFrames = 70000;
  const std::vector<float> stereo = Tone(kFrames, 2, {{50.0, 12000.0}, {9000.0, 7000.0}});
  std::vector<float> out[2];
  StoreFixture both(2, kFrames, Backing::Memory);
  both.ctx.totalUnits = 1e6;
  testing::WriteWorking(both.store, stereo);
  // Both factors differ from 1, so both shelves take part in the comparison.
  ASSERT_EQ(ToneApply(120.0, 7000.0, 2.7, 1.6, both.ctx), kDone);
  const std::vector<float> filtered = testing::ReadWorking(both.store);
  for (int c = 0; c < 2; ++c) {
    StoreFixture mono(1, kFrames, Backing::Memory);
    mono.ctx.totalUnits = 1e6;
    std::vector<float> slots(2 * kFrames, 0.0f);
    // Each channel moves to slot 0, the one a mono file uses; slot 1 stays zero.
    for (std::int64_t f = 0; f < kFrames; ++f) slots[2 * f] = stereo[2 * f + c];
    testing::WriteWorking(mono.store, slots);
    ASSERT_EQ(ToneApply(120.0, 7000.0, 2.7, 1.6, mono.ctx), kDone);
    const std::vector<float> single = testing::ReadWorking(mono.store);
    for (std::int64_t f = 0; f < kFrames; ++f) {
      ASSERT_EQ(filtered[2 * f + c], single[2 * f]) << "channel " << c << " frame " << f;
    }
  }
}

TEST(ToneControl, ApplyClampsToFullScale) {
  // Values beyond full scale at DC pass the shelves (DC gain 3, scale 1/3)
  // and are written as ±32767.
  constexpr int kFrames = 20000;
  StoreFixture fx(1, kFrames, Backing::Memory);
  fx.ctx.totalUnits = 1e6;
  std::vector<float> slots(2 * kFrames, 0.0f);
  // Each half lasts 10000 frames, long enough for the filter to settle. The steady value is then
  // 60000 · 3 / 3 = 60000, well beyond the range.
  for (int f = 0; f < kFrames; ++f) slots[2 * f] = f < kFrames / 2 ? 60000.0f : -60000.0f;
  testing::WriteWorking(fx.store, slots);
  ASSERT_EQ(ToneApply(120.0, 7000.0, 3.0, 1.0, fx.ctx), kDone);
  const std::vector<float> out = testing::ReadWorking(fx.store);
  for (float v : out) ASSERT_LE(std::fabs(v), 32767.0f);
  // Frame 9999 is the last positive one, just before the jump, and the check after it reads the
  // last frame of the negative half.
  EXPECT_EQ(out[2 * (kFrames / 2 - 1)], 32767.0f);
  EXPECT_EQ(out[2 * (kFrames - 1)], -32767.0f);
}

}  // namespace
}  // namespace tarvel
