#include "convert/level_convert.h"

#include <chrono>
#include <cmath>
#include <ctime>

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

// Runs one pass, adding its wall time to ctx.passTimes when asked to.
template <typename Pass>
int Timed(ConversionContext& ctx, const char* name, Pass pass) {
  if (ctx.passTimes == nullptr) return pass();
  const auto start = std::chrono::steady_clock::now();
  const std::clock_t cpuStart = std::clock();
  const int code = pass();
  ctx.passTimes->Add(name, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                     static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
  return code;
}

void StartConversion(double targetDb, ConversionContext& ctx) {
  ctx.state.status.Set("OK");
  ctx.figures = LevelFigures{};
  ctx.figures.targetAmplitude = DbToAmplitude(targetDb);
  ctx.state.progressPercent.store(0, std::memory_order_relaxed);
  const auto frames = static_cast<double>(ctx.store.frameCount);
  const double channels = ctx.store.channels;
  ctx.unitsDone = 0.0;
  ctx.totalUnits = frames * ((channels * 6 + 1) + (channels * 3 + 1) * 5);
  ctx.bucketStep = static_cast<std::int64_t>(ctx.store.frameCount / kGraphBuckets);
  ConversionResult& r = ctx.result;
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
  if (ctx.options.autoRecover && Timed(ctx, "ClipRecover", [&] { return ClipRecover(ctx); }) != kDone) {
    return kFailed;
  }
  if (!ctx.options.tone) return kDone;
  double low = 1.0;
  double high = 1.0;
  if (Timed(ctx, "ToneAnalyze", [&] { return ToneAnalyze(kLowCornerHz, kHighCornerHz, ctx, low, high); }) !=
      kDone) {
    return kFailed;
  }
  ctx.result.lowGain = FixedText(low, 1);
  ctx.result.highGain = FixedText(high, 1);
  return Timed(ctx, "ToneApply", [&] { return ToneApply(kLowCornerHz, kHighCornerHz, low, high, ctx); });
}

// One envelope-and-gain step of iteration i.
int Adjust(int i, ConversionContext& ctx) {
  const double slope = i == 0 ? 0.003 : 30.0;
  if (Timed(ctx, i == 0 ? "SpreadEnvelope(0.003)" : "SpreadEnvelope(30)",
            [&] { return SpreadEnvelope(slope, ctx); }) != kDone) {
    return kFailed;
  }
  if (i == 1 && Timed(ctx, "DistortionLimit", [&] { return DistortionLimit(ctx.options.distortionLimit, ctx); }) !=
                    kDone) {
    return kFailed;
  }
  const GainMode mode = i == 0 ? GainMode::Maximize : GainMode::Approach;
  if (Timed(ctx, "GainShape", [&] { return GainShape(mode, ctx); }) != kDone) return kFailed;
  return i == 0 ? AfterFirstGain(ctx) : kDone;
}

// Measures and adjusts until the level is within 0.1 dB of the target (from
// the second measurement on) or five measurements are made.
int Iterate(double targetDb, ConversionContext& ctx, double& level) {
  for (int i = 0; i < kIterations; ++i) {
    if (Timed(ctx, "MeasureLevel", [&] { return MeasureLevel(i, ctx); }) != kDone) return kFailed;
    level = AmplitudeToDb(ctx.figures.levelAmplitude);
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
  if (Timed(ctx, "ToWorkingCopy", [&] { return ToWorkingCopy(ctx); }) != kDone) return kFailed;
  double level = 0.0;
  if (Iterate(targetDb, ctx, level) != kDone) return kFailed;
  if (Timed(ctx, "FromWorkingCopy", [&] { return FromWorkingCopy(ctx); }) != kDone) return kFailed;
  Finish(level, ctx);
  return kDone;
}

}  // namespace

int LevelConvert(ConversionJob& job, ConversionContext& ctx) {
  job.result = kDone;
  const int result = Convert(job.targetDb, ctx);
  if (result != kDone) ctx.store.ReleaseStore();
  job.result = static_cast<std::uint8_t>(result);
  // Last act: publishes everything above to the runner.
  ctx.state.conversionRunning.store(false, std::memory_order_release);
  return result;
}

}  // namespace tarvel
