// Every pass on the same material in memory and in file-backed mode, across
// a window boundary, must leave bit-identical working copies and figures;
// and every pass stops on the abort flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "dsp/clip_recover.h"
#include "dsp/distortion_limit.h"
#include "dsp/gain_shape.h"
#include "dsp/tone_control.h"
#include "level/level_scale.h"
#include "level/measure_level.h"
#include "level/spread_envelope.h"
#include "level/working_copy.h"
#include "store_fixture.h"
#include "support/outcome_print.h"

namespace tarvel {
namespace {

using testing::Backing;
using testing::StoreFixture;

// Taken as the first frame of the second file window. If the store's window length changes, this
// has to follow, or the flat top below no longer straddles two windows.
constexpr std::int64_t kBoundary = 4194304;
constexpr std::int64_t kLongFrames = kBoundary + 60000;

// Gives both fixtures the same start. The figures are not set here because the first step,
// maximize, sets them itself.
void Load(StoreFixture& fx, const std::vector<float>& slots, const std::vector<std::uint16_t>& env) {
  testing::WriteWorking(fx.store, slots);
  testing::WriteFrameEnvelope(fx.store, env);
  fx.ctx.totalUnits = 40.0 * kLongFrames;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  // The size test comes first, since memcmp would otherwise read past the shorter vector.
  // Comparing bytes also tells -0 from 0, which == on vectors does not.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(PassModes, FileBackedMatchesMemoryAcrossWindowBoundary) {
  const std::vector<std::int16_t> music = testing::MusicLike(2, kLongFrames, 11, 0.9, true);
  std::vector<float> slots(2 * kLongFrames);
  std::vector<std::uint16_t> env(kLongFrames);
  for (std::int64_t f = 0; f < kLongFrames; ++f) {
    slots[2 * f] = music[2 * f];
    slots[2 * f + 1] = music[2 * f + 1];
  }
  // A flat top straddling the boundary, so run detection and slopes reach
  // into both windows.
  for (std::int64_t f = kBoundary - 12; f < kBoundary - 6; ++f) slots[2 * f] = 3000.0f * (f - kBoundary + 13);
  // The ramp before it climbs 3000, 6000, up to 18000 in the left channel. Then twelve frames hold
  // 31000, six on each side of the boundary.
  for (std::int64_t f = kBoundary - 6; f < kBoundary + 6; ++f) slots[2 * f] = 31000.0f;
  // A coarse peak envelope: the largest magnitude of each 4096-frame block.
  for (std::int64_t b = 0; b < kLongFrames; b += 4096) {
    // The last block is short: 4254304 frames are 1038 blocks of 4096 and 2656 frames more.
    const std::int64_t end = std::min(b + 4096, kLongFrames);
    float peak = 0.0f;
    for (std::int64_t f = b; f < end; ++f) {
      // Both channels share one envelope value per frame, so the louder one decides.
      peak = std::max({peak, std::fabs(slots[2 * f]), std::fabs(slots[2 * f + 1])});
    }
    std::fill(env.begin() + b, env.begin() + end, static_cast<std::uint16_t>(peak));
  }

  StoreFixture memory(2, kLongFrames, Backing::Memory);
  StoreFixture files(2, kLongFrames, Backing::Files);
  Load(memory, slots, env);
  Load(files, slots, env);

  struct Step {
    const char* name;
    std::function<ResultCode(ConversionContext&)> run;
  };
  // Index 0 belongs to the memory run and index 1 to the file run, so the analysed factors can be
  // compared at the end.
  double gL[2] = {0, 0}, gH[2] = {0, 0};
  // Each step works on what the one before left behind, so the order matters, and the first step
  // name reported is the one where the two stores parted. The limit step may lower the target that
  // approach then uses.
  const std::vector<Step> steps = {
      {"maximize", [](ConversionContext& c) {
         c.figures = LevelFigures{31000.0, 8000.0, 9235.0};
         return GainShape(GainMode::Maximize, c);
       }},
      {"repair", [](ConversionContext& c) { return ClipRecover(c); }},
      {"tone", [&](ConversionContext& c) {
         // The lambda sees only a context, so its address tells which fixture is running.
         const int i = &c == &memory.ctx ? 0 : 1;
         if (ToneAnalyze(120.0, 7000.0, c, gL[i], gH[i]) != kDone) return kFailed;
         return ToneApply(120.0, 7000.0, gL[i], gH[i], c);
       }},
      {"limit", [](ConversionContext& c) {
         // A level below the target is needed here: without raising, DistortionLimit returns at
         // once and reads no samples.
         c.figures.levelAmplitude = 5000.0;
         c.options.limiterOn = true;
         return DistortionLimit(0.1, c);
       }},
      {"approach", [](ConversionContext& c) { return GainShape(GainMode::Approach, c); }},
  };
  for (const Step& step : steps) {
    ASSERT_EQ(step.run(memory.ctx), kDone) << step.name;
    ASSERT_EQ(step.run(files.ctx), kDone) << step.name;
    EXPECT_TRUE(SameBits(testing::ReadWorking(memory.store), testing::ReadWorking(files.store)))
        << step.name;
    EXPECT_EQ(memory.ctx.unitsDone, files.ctx.unitsDone) << step.name;
  }
  // Equal results would prove little if both runs had skipped the repair, so this requires that it
  // took place.
  EXPECT_TRUE(memory.ctx.result.repair);
  EXPECT_EQ(memory.ctx.result.repair, files.ctx.result.repair);
  EXPECT_EQ(gL[0], gL[1]);
  EXPECT_EQ(gH[0], gH[1]);
  EXPECT_EQ(memory.ctx.distortionFigure, files.ctx.distortionFigure);
  EXPECT_EQ(memory.ctx.figures.targetAmplitude, files.ctx.figures.targetAmplitude);
}

// The slots of the used channels only (a mono frame's second slot means
// nothing).
std::vector<float> UsedSlots(SampleStore& store) {
  const std::vector<float> slots = testing::ReadWorking(store);
  // In stereo both slots of a frame carry samples, so nothing has to be dropped.
  if (store.Channels() == 2) return slots;
  std::vector<float> used;
  for (std::size_t f = 0; f < slots.size(); f += 2) used.push_back(slots[f]);
  return used;
}

// Windows of 65536 frames between inaccessible pages: every pass, in the
// order of a conversion, must stay inside each window it maps (a read
// outside faults) and give the bits it gives in memory. In every channel the
// repair's skim runs up to each window's end from a lone peak 4m + r frames
// before it, r = 0..3, so its four-frame rounds meet the end in every phase.
TEST(PassModes, EveryPassStaysInsideGuardedWindows) {
  constexpr std::int64_t kWindow = 65536;
  // Four full windows and a fifth of only 1000 frames, so a short last window is covered too.
  constexpr std::int64_t kFrames = 4 * kWindow + 1000;
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    std::vector<std::int16_t> samples = testing::MusicLike(channels, kFrames, 5, 0.3, false);
    // Raw samples lie channels apart, unlike the working copy, which keeps two slots per frame
    // even for mono.
    const auto at = [&](std::int64_t f, int c) -> std::int16_t& { return samples[f * channels + c]; };
    for (int c = 0; c < channels; ++c) {
      // A clipped peak, so that the repair scales the file and sweeps again.
      const std::int64_t top = 20000 + 10000 * c;
      for (std::int64_t k = 1; k <= 6; ++k) {
        // Builds both slopes at once, mirrored about the plateau: 24000 next to it, then 4000 less
        // per frame down to 4000 at k = 6.
        at(top - k, c) = at(top + 11 + k, c) = static_cast<std::int16_t>(28000 - 4000 * k);
      }
      for (std::int64_t f = top; f < top + 12; ++f) at(f, c) = 31000;
      // For channel 0 and r = 0 the peak is at frame 65523, 12 before the window's last frame
      // 65535. For channel 1 and r = 3 the distance is 19. Each r uses the end of another window.
      for (int r = 0; r < 4; ++r) at((r + 1) * kWindow - 1 - 4 * (3 + c) - r, c) = 30000;
    }
    StoreFixture memory(channels, kFrames, Backing::Memory);
    StoreFixture windows(channels, kFrames, Backing::SmallWindows);
    for (StoreFixture* fx : {&memory, &windows}) {
      testing::WriteRaw(fx->store, samples);
      fx->ctx.totalUnits = 1e9;
      fx->ctx.bucketStep = kFrames / kGraphBuckets;
      // Only the target is given. Peak and level are not set here, so the gain steps depend on
      // what the steps before them leave in the figures.
      fx->ctx.figures.targetAmplitude = DbToAmplitude(89.0);
    }

    struct Step {
      const char* name;
      std::function<ResultCode(ConversionContext&)> run;
    };
    double gL[2] = {0, 0}, gH[2] = {0, 0};
    // The samples were written in raw form, and the passes below run on the working copy, so this
    // conversion has to come first.
    ASSERT_EQ(ToWorkingCopy(memory.ctx), kDone);
    ASSERT_EQ(ToWorkingCopy(windows.ctx), kDone);
    EXPECT_TRUE(SameBits(UsedSlots(memory.store), UsedSlots(windows.store)));
    const std::vector<Step> steps = {
        {"measure", [](ConversionContext& c) { return MeasureLevel(0, c); }},
        {"spread 0.003", [](ConversionContext& c) { return SpreadEnvelope(0.003, c); }},
        {"repair", [](ConversionContext& c) { return ClipRecover(c); }},
        {"maximize", [](ConversionContext& c) { return GainShape(GainMode::Maximize, c); }},
        {"tone", [&](ConversionContext& c) {
           const int i = &c == &memory.ctx ? 0 : 1;
           if (ToneAnalyze(120.0, 7000.0, c, gL[i], gH[i]) != kDone) return kFailed;
           return ToneApply(120.0, 7000.0, gL[i], gH[i], c);
         }},
        {"measure again", [](ConversionContext& c) { return MeasureLevel(1, c); }},
        {"spread 30", [](ConversionContext& c) { return SpreadEnvelope(30.0, c); }},
        {"limit", [](ConversionContext& c) {
           c.options.limiterOn = true;
           return DistortionLimit(0.1, c);
         }},
        {"approach", [](ConversionContext& c) { return GainShape(GainMode::Approach, c); }},
    };
    for (const Step& step : steps) {
      ASSERT_EQ(step.run(memory.ctx), kDone) << step.name;
      ASSERT_EQ(step.run(windows.ctx), kDone) << step.name;
      EXPECT_TRUE(SameBits(UsedSlots(memory.store), UsedSlots(windows.store))) << step.name;
      // Compared as well because a step can change the envelope while the samples stay equal; the
      // difference would otherwise show only in a later gain step.
      EXPECT_EQ(testing::ReadFrameEnvelope(memory.store), testing::ReadFrameEnvelope(windows.store)) << step.name;
      EXPECT_EQ(memory.ctx.figures.levelAmplitude, windows.ctx.figures.levelAmplitude) << step.name;
      EXPECT_EQ(memory.ctx.figures.targetAmplitude, windows.ctx.figures.targetAmplitude) << step.name;
    }
    EXPECT_TRUE(memory.ctx.result.repair);
    EXPECT_EQ(memory.ctx.result.repair, windows.ctx.result.repair);
    // With both factors at 1 ToneApply would return without touching a sample, and the tone step
    // would test nothing.
    EXPECT_NE(gL[0], 1.0);
    // Converts back to raw samples, so the way out of the working copy is checked against the
    // guarded windows too.
    ASSERT_EQ(FromWorkingCopy(memory.ctx), kDone);
    ASSERT_EQ(FromWorkingCopy(windows.ctx), kDone);
    EXPECT_EQ(testing::ReadRaw(memory.store), testing::ReadRaw(windows.store));
  }
}

TEST(PassModes, EveryPassStopsOnAbort) {
  struct Case {
    const char* name;
    std::function<ResultCode(ConversionContext&)> run;
  };
  const std::vector<Case> cases = {
      {"maximize", [](ConversionContext& c) { return GainShape(GainMode::Maximize, c); }},
      {"approach", [](ConversionContext& c) { return GainShape(GainMode::Approach, c); }},
      {"limit", [](ConversionContext& c) { return DistortionLimit(0.1, c); }},
      {"repair", [](ConversionContext& c) { return ClipRecover(c); }},
      {"analyze", [](ConversionContext& c) {
         double l = 0, h = 0;
         return ToneAnalyze(120.0, 7000.0, c, l, h);
       }},
      {"apply", [](ConversionContext& c) { return ToneApply(120.0, 7000.0, 2.0, 1.5, c); }},
  };
  for (Backing backing : {Backing::Memory, Backing::Files}) {
    for (const Case& c : cases) {
      StoreFixture fx(2, 10000, backing);
      testing::WriteWorking(fx.store, std::vector<float>(20000, 1000.0f));
      testing::WriteFrameEnvelope(fx.store, std::vector<std::uint16_t>(10000, 1000));
      // Level 1000 lies below target 9235, so the limit case has raising to judge. With a level at
      // or above the target it would return kDone despite the abort.
      fx.ctx.figures = LevelFigures{1000.0, 1000.0, 9235.0};
      fx.ctx.totalUnits = 1e6;
      // Set before the pass starts, so the pass has to notice it by itself while working.
      fx.state.abort = true;
      EXPECT_EQ(c.run(fx.ctx), kFailed) << c.name;
      // kFailed alone does not say why a pass ended; the outcome must name the abort.
      EXPECT_EQ(fx.state.outcome.load(), Outcome::Aborted) << c.name;
    }
  }
}

}  // namespace
}  // namespace tarvel
