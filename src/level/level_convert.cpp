/*
 * Runs one level conversion from start to end: resets the context, fills the working copy,
 * alternates measuring and adjusting, writes the copy back and fills in the result texts and
 * graph. Every step shares the ConversionContext, where measurement leaves the figures, frame
 * envelope and graph buckets. A step that does not return kDone ends the chain at once, and
 * LevelConvert then releases the store. Clearing conversionRunning has to stay the final write,
 * since it hands the results over.
 */
#include "level/level_convert.h"

#include <cmath>

#include "dsp/clip_recover.h"
#include "dsp/distortion_limit.h"
#include "dsp/gain_shape.h"
#include "dsp/tone_control.h"
#include "level/fixed_text.h"
#include "level/level_scale.h"
#include "level/measure_level.h"
#include "level/spread_envelope.h"
#include "level/working_copy.h"

namespace tarvel {
namespace {

constexpr int kIterations = 5;
constexpr double kCloseEnoughDb = 0.1;
constexpr double kLowCornerHz = 120.0;
constexpr double kHighCornerHz = 7000.0;

void StartConversion(double targetDb, ConversionContext& ctx) {
  ctx.state.status.Set("OK");
  ctx.figures = LevelFigures{};
  ctx.figures.targetAmplitude = DbToAmplitude(targetDb);
  ctx.state.progressPercent.store(0, std::memory_order_relaxed);
  const auto frames = static_cast<double>(ctx.store.frameCount);
  const double channels = ctx.store.channels;
  ctx.unitsDone = 0.0;
  // Work per frame, the scale for unitsDone: 13 + 7 · 5 = 48 units for stereo, 7 + 4 · 5 = 27 for
  // mono.
  ctx.totalUnits = frames * ((channels * 6 + 1) + (channels * 3 + 1) * 5);
  // Rounds down: with 4096 buckets, 10000 frames give 2 frames per bucket, and the frames from
  // 8192 on are not graphed. A shorter file gives 0, which the measurement takes as 1.
  ctx.bucketStep = static_cast<std::int64_t>(ctx.store.frameCount / kGraphBuckets);
  ConversionResult& r = ctx.result;
  // Emptied up front, so a run that fails or skips a step shows no text from an earlier one;
  // lowGain and highGain stay empty without tone control.
  r.inputLevel.clear();
  r.outputLevel.clear();
  r.distortion.clear();
  r.lowGain.clear();
  r.highGain.clear();
  r.repair.clear();
  ctx.state.activity.Set("処理中");
  ctx.distortionFigure = 0.0;
}

// Repair and tone control follow the gain of the first iteration only.
int AfterFirstGain(ConversionContext& ctx) {
  if (ctx.options.autoRecover && ClipRecover(ctx) != kDone) return kFailed;
  if (!ctx.options.tone) return kDone;
  double low = 1.0;
  double high = 1.0;
  if (ToneAnalyze(kLowCornerHz, kHighCornerHz, ctx, low, high) != kDone) return kFailed;
  // Only the text is rounded; ToneApply gets the full values, with the same corners the analysis
  // used.
  ctx.result.lowGain = FixedText(low, 1);
  ctx.result.highGain = FixedText(high, 1);
  return ToneApply(kLowCornerHz, kHighCornerHz, low, high, ctx);
}

// One envelope-and-gain step of iteration i.
int Adjust(int i, ConversionContext& ctx) {
  if (SpreadEnvelope(i == 0 ? 0.003 : 30.0, ctx) != kDone) return kFailed;
  // Runs before the second gain step only, so not at all when the second measurement already meets
  // the target.
  if (i == 1 && DistortionLimit(ctx.options.distortionLimit, ctx) != kDone) return kFailed;
  if (GainShape(i == 0 ? GainMode::Maximize : GainMode::Approach, ctx) != kDone) return kFailed;
  return i == 0 ? AfterFirstGain(ctx) : kDone;
}

// Measures and adjusts until the level is within 0.1 dB of the target (from
// the second measurement on) or five measurements are made.
int Iterate(double targetDb, ConversionContext& ctx, double& level) {
  for (int i = 0; i < kIterations; ++i) {
    if (MeasureLevel(i, ctx) != kDone) return kFailed;
    level = AmplitudeToDb(ctx.figures.levelAmplitude);
    // Leaving between measuring and adjusting makes `level` describe the samples as they stand,
    // with at most four adjustments for five measurements. The first measurement never ends the
    // loop, so even a file already on target gets one Maximize step.
    if ((i > 0 && std::fabs(targetDb - level) < kCloseEnoughDb) || i == kIterations - 1) break;
    if (i == 0) ctx.result.inputLevel = FixedText(level, 1);
    if (Adjust(i, ctx) != kDone) return kFailed;
  }
  return kDone;
}

void Finish(double level, ConversionContext& ctx) {
  GraphBuffers& shown = ctx.result.display;
  shown.afterMax = ctx.measured.afterMax;
  shown.afterMin = ctx.measured.afterMin;
  shown.beforeMax = ctx.measured.beforeMax;
  shown.beforeMin = ctx.measured.beforeMin;
  ctx.result.graphValid = true;
  ctx.result.outputLevel = FixedText(level, 1);
  ctx.result.distortion = FixedText(ctx.distortionFigure, 3);
  ctx.state.progressPercent.store(100, std::memory_order_relaxed);
}

int Convert(double targetDb, ConversionContext& ctx) {
  StartConversion(targetDb, ctx);
  if (ToWorkingCopy(ctx) != kDone) return kFailed;
  double level = 0.0;
  if (Iterate(targetDb, ctx, level) != kDone) return kFailed;
  if (FromWorkingCopy(ctx) != kDone) return kFailed;
  // Reached only after the write-back succeeded, so a failed run never sets progress to 100 here.
  Finish(level, ctx);
  return kDone;
}

}  // namespace

int LevelConvert(ConversionJob& job, ConversionContext& ctx) {
  job.result = kDone;
  const int result = Convert(job.targetDb, ctx);
  // Must come before the flag is cleared; after success the store is left as it is for the caller.
  if (result != kDone) ctx.store.ReleaseStore();
  job.result = static_cast<std::uint8_t>(result);
  // Last act: publishes everything above to the runner.
  ctx.state.conversionRunning.store(false, std::memory_order_release);
  return result;
}

}  // namespace tarvel
