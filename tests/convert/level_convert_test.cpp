/*
 * Checks the conversion driver as a whole: how many sweeps it makes, which figures it fills, the
 * level it reaches and how it stops on an abort. Most tests go through Convert and then measure
 * the returned samples again with LevelOf, so the reported figures are held against an independent
 * measurement. The abort test sets up its own StoreFixture, because it needs the shared state
 * while LevelConvert is still running. Unit counts are compared exactly, which makes them a record
 * of the passes that ran.
 */
#include "convert/level_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <tuple>

#include "dsp/gain_shape.h"
#include "level/number_text.h"
#include "level/level_scale.h"
#include "level/measure_level.h"
#include "level/spread_envelope.h"
#include "level/working_copy.h"
#include "conversion_helpers.h"
#include "level/store_fixture.h"
#include "support/outcome_print.h"

namespace tarvel {
namespace {

using testing::Backing;
using testing::Convert;
using testing::Converted;
using testing::LevelOf;
using testing::StoreFixture;

// The level after the first iteration alone (no repair, no tone control).
double LevelAfterFirstGain(const std::vector<std::int16_t>& samples, int channels) {
  // Repeats the driver's first iteration by hand: working copy, measurement, envelope, gain,
  // second measurement. The order matters, as each pass builds on what the one before left in the
  // context. The total and the bucket step are set here because LevelConvert does not run.
  const auto frames = static_cast<std::int64_t>(samples.size() / channels);
  StoreFixture fx(channels, frames, Backing::Memory);
  testing::WriteRaw(fx.store, samples);
  fx.ctx.totalUnits = 1.0;
  fx.ctx.bucketStep = frames / kGraphBuckets;
  EXPECT_EQ(ToWorkingCopy(fx.ctx), kDone);
  EXPECT_EQ(MeasureLevel(0, fx.ctx), kDone);
  EXPECT_EQ(SpreadEnvelope(0.003, fx.ctx), kDone);
  EXPECT_EQ(GainShape(GainMode::Maximize, fx.ctx), kDone);
  // Measures again after the gain, so the amplitude returned below is the new level and not that
  // of the input.
  EXPECT_EQ(MeasureLevel(1, fx.ctx), kDone);
  return AmplitudeToDb(fx.ctx.figures.levelAmplitude);
}

// Leaves just the copies, measurements, envelopes and gains, so that the expected units can be
// added up by hand.
constexpr ConversionOptions kPlain{.limiterOn = false, .distortionLimit = 0.1, .autoRecover = false, .tone = false};

TEST(LevelConvert, AFileAtTheTargetAfterTheFirstGainMakesTwoMeasurements) {
  // The expected sum for stereo is 11 units per frame: 4 for the two copies, 4 for the two
  // measurements, 1 for the envelope, which counts frames and not channels, and 2 for the gain.
  // With 264600 frames that makes 2910600.
  const std::int64_t n = 44100 * 6;
  const auto samples = testing::MusicLike(2, n, 3, 0.3, false);
  const double reached = LevelAfterFirstGain(samples, 2);
  // Rounding to a tenth puts the target within 0.05 dB of the level the first gain reaches, for
  // example 89.0 for 89.04, so the second measurement ends the loop.
  const double target = std::round(reached * 10.0) / 10.0;
  const Converted out = Convert(samples, 2, target, Backing::Memory, kPlain);
  ASSERT_EQ(out.code, kDone);
  // To and from the working copy, two measurements, one envelope, one gain.
  EXPECT_EQ(out.unitsDone, static_cast<double>(n) * (2 * 2 + 2 * 2 + 1 + 2));
  EXPECT_EQ(out.result.distortion, 0.0);
  EXPECT_EQ(FixedText(*out.result.outputDb, 1), FixedText(reached, 1));
  EXPECT_EQ(FixedText(*out.result.inputDb, 1), FixedText(LevelOf(samples, 2), 1));
  EXPECT_FALSE(out.result.lowGain);
  EXPECT_FALSE(out.result.highGain);
  EXPECT_FALSE(out.result.repair);
  EXPECT_TRUE(out.result.graphValid);
}

TEST(LevelConvert, ATargetNeverReachedMakesFiveMeasurements) {
  // Mono costs one unit per frame and sweep, so the sum below is 16 units per frame, or 3528000
  // for 220500 frames.
  const std::int64_t n = 44100 * 5;
  const auto samples = testing::MusicLike(1, n, 4, 0.2, false);
  ConversionOptions options = kPlain;
  options.limiterOn = true;
  options.distortionLimit = 0.0;  // keeps the level of the first iteration
  const Converted out = Convert(samples, 1, 99.0, Backing::Memory, options);
  ASSERT_EQ(out.code, kDone);
  // Besides the sweeps above: five measurements, four envelopes and gains,
  // and one read by the distortion limiter.
  EXPECT_EQ(out.unitsDone, static_cast<double>(n) * (1 + 1 + 5 + 4 + 4 + 1));
  EXPECT_EQ(out.result.distortion, 0.0);
  // The limiter goes back to an earlier iteration than the last one measured, so the figure is
  // checked against the samples actually written.
  EXPECT_EQ(FixedText(*out.result.outputDb, 1), FixedText(LevelOf(out.raw, 1), 1));
}

TEST(LevelConvert, ToneAndRepairFillTheirFigures) {
  auto samples = testing::MusicLike(2, 44100 * 4, 9, 0.9, true);
  const Converted out = Convert(samples, 2, 89.0, Backing::Memory);
  ASSERT_EQ(out.code, kDone);
  // These have to be assertions that end the test, since the lines after them dereference the
  // optionals.
  ASSERT_TRUE(out.result.lowGain);
  ASSERT_TRUE(out.result.highGain);
  EXPECT_GE(*out.result.lowGain, 1.0);
  EXPECT_LE(*out.result.lowGain, 3.0);
  EXPECT_GE(*out.result.highGain, 1.0);
  EXPECT_LE(*out.result.highGain, 3.0);
  ASSERT_TRUE(out.result.repair);
  EXPECT_GT(*out.result.repair, 0.0);
}

// Music-like material of every kind the tool meets.
struct Material {
  // Becomes the suffix of the test's name, so it must be unique and consist of letters, digits or
  // underscores.
  const char* name;
  int channels;
  std::int64_t frames;
  double loudness;
  bool clipped;
  bool reachesTarget;
};

class LevelConvertMaterial : public ::testing::TestWithParam<Material> {};

TEST_P(LevelConvertMaterial, ReachesTheTargetAndNeverWritesMinus32768) {
  const Material m = GetParam();
  auto samples = testing::MusicLike(m.channels, m.frames, 21, m.loudness, m.clipped);
  // The Empty kind has no first sample to overwrite.
  if (!samples.empty()) samples[0] = -32768;
  const Converted out = Convert(samples, m.channels, 89.0, Backing::Memory);
  ASSERT_EQ(out.code, kDone);
  EXPECT_EQ(std::count(out.raw.begin(), out.raw.end(), std::int16_t{-32768}), 0);
  const double measured = LevelOf(out.raw, m.channels);
  // Holds for every kind, even those that miss the target: the figure must describe the output,
  // and it must be set even when there are no frames.
  EXPECT_EQ(FixedText(*out.result.outputDb, 1), FixedText(measured, 1));
  if (m.reachesTarget) {
    EXPECT_NEAR(measured, 89.0, 0.1);
  }
}

// The kinds whose last value is false are too quiet or too short to be held to 89 dB; they still
// have to finish, with a correct figure. 3000 frames, for instance, are about 0.07 seconds at
// 44100 Hz.
INSTANTIATE_TEST_SUITE_P(
    Kinds, LevelConvertMaterial,
    ::testing::Values(Material{"StereoMusic", 2, 44100 * 12, 0.5, false, true},
                      Material{"MonoMusic", 1, 44100 * 9, 0.8, false, true},
                      Material{"Clipped", 2, 44100 * 8, 1.0, true, true},
                      Material{"Quiet", 2, 44100 * 8, 0.01, false, true},
                      Material{"NearSilent", 1, 44100 * 4, 0.0002, false, false},
                      Material{"OneSecond", 2, 44100, 0.5, false, true},
                      Material{"Short", 2, 3000, 0.5, false, false},
                      Material{"OneFrame", 2, 1, 0.5, false, false},
                      Material{"Empty", 1, 0, 0.5, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Helper threads take blocks in whatever order they come, and every kernel
// version this processor runs does each sample's arithmetic its own way:
// the bytes, texts, graphs and progress must not change by one bit. Every
// kind of pass runs (repair, tone filter, limiter), over files of many
// sweep blocks.
TEST(LevelConvert, HelperThreadsAndKernelVersionsChangeNothing) {
  struct Case {
    const char* name;
    int channels;
    double loudness;
    bool clipped;
    bool limiter;
  };
  const Case cases[] = {{"ClippedStereo", 2, 1.0, true, false},
                        {"QuietStereoLimited", 2, 0.05, false, true},
                        {"ClippedMono", 1, 0.9, true, true},
                        {"LoudStereo", 2, 0.7, false, false}};
  struct Run {
    int cores;
    const Kernels* kernels;
  };
  // A null pointer keeps the kernels chosen for this processor; the loop then adds every version
  // it can run, each with two cores.
  std::vector<Run> runs = {{2, nullptr}, {3, nullptr}};
  for (const Kernels* kernels : KernelsHere()) runs.push_back({2, kernels});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 617523 frames is an odd number, so blocks of any even size leave a shorter one at the end.
    const auto samples = testing::MusicLike(c.channels, 44100 * 14 + 123, 17, c.loudness, c.clipped);
    ConversionOptions options;
    options.limiterOn = c.limiter;
    // The reference run uses one core and the portable kernels, and the other runs are compared
    // with it.
    const Converted alone = Convert(samples, c.channels, 89.0, Backing::Memory, options, 1, &PortableKernels());
    ASSERT_EQ(alone.code, kDone);
    for (const Run& run : runs) {
      const Converted other = Convert(samples, c.channels, 89.0, Backing::Memory, options, run.cores, run.kernels);
      SCOPED_TRACE(std::to_string(run.cores) + " cores, " + (run.kernels ? run.kernels->name : "chosen kernels"));
      ASSERT_EQ(other.code, kDone);
      EXPECT_EQ(other.raw, alone.raw);
      EXPECT_EQ(other.unitsDone, alone.unitsDone);
      const ConversionResult& a = alone.result;
      const ConversionResult& h = other.result;
      // Compares the optionals exactly, so a figure set in one run and absent in the other fails
      // as well.
      EXPECT_EQ(std::tie(h.inputDb, h.outputDb, h.distortion, h.repair, h.lowGain, h.highGain),
                std::tie(a.inputDb, a.outputDb, a.distortion, a.repair, a.lowGain, a.highGain));
      EXPECT_EQ(h.display.beforeMax, a.display.beforeMax);
      EXPECT_EQ(h.display.beforeMin, a.display.beforeMin);
      EXPECT_EQ(h.display.afterMax, a.display.afterMax);
      EXPECT_EQ(h.display.afterMin, a.display.afterMin);
    }
  }
}

// Abort at different points of the conversion: each pass must stop with the
// abort text, and the driver must release the store and leave the graphs;
// with helper threads too.
TEST(LevelConvert, AbortFromAnyPassReleasesTheStore) {
  const std::int64_t n = 44100 * 20;
  const auto samples = testing::MusicLike(2, n, 8, 0.4, true);
  for (int percent : {0, 3, 10, 25, 40, 60}) {
    StoreFixture fx(2, n, Backing::Memory);
    // The even percentages 0, 10, 40 and 60 run with two cores, 3 and 25 without a budget.
    if (percent % 2 == 0) fx.ctx.cores = std::make_shared<CoreBudget>(2);
    testing::WriteRaw(fx.store, samples);
    // A marker value: it must still be there after the abort, which shows that the graph was left
    // alone.
    fx.result.display.afterMax.fill(42);
    fx.state.conversionRunning = true;
    std::atomic<bool> stop{false};
    std::thread watcher([&] {
      while (!stop && fx.state.progressPercent.load() < percent) std::this_thread::yield();
      fx.state.abort = true;
    });
    ConversionJob job{89.0};
    const ResultCode code = LevelConvert(job, fx.ctx);
    // Must come before the join: a conversion that ends below the awaited percentage would
    // otherwise leave the watcher spinning for ever.
    stop = true;
    watcher.join();
    if (code == kDone) continue;  // finished before the watcher saw its moment
    EXPECT_EQ(fx.state.outcome.load(), Outcome::Aborted) << percent;
    EXPECT_EQ(job.result, kFailed);
    EXPECT_FALSE(fx.store.IsAllocated());
    EXPECT_FALSE(fx.state.conversionRunning.load());
    EXPECT_FALSE(fx.result.graphValid);
    EXPECT_EQ(fx.result.display.afterMax[0], 42);
  }
}

}  // namespace
}  // namespace tarvel
