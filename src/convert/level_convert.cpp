#include "convert/level_convert.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>

#include "dsp/clip_recover.h"
#include "dsp/distortion_limit.h"
#include "dsp/gain_shape.h"
#include "dsp/tone_control.h"
#include "level/level_scale.h"
#include "level/measure_level.h"
#include "level/spread_envelope.h"
#include "level/sweep.h"
#include "level/working_copy.h"

// The passes run in the order of the conversion, but each sweep over the
// file carries every pass whose input is ready: a pass that needs a figure
// of the whole file (a level, a peak, a spectrum) starts the next sweep.
//
//   floats, measurement 0, envelope 0.003     | the input level
//   gain Maximize, repair's measuring scan    | whether to repair
//   [scaling, repair], tone analysis (ch. 0)  | (the repair figure)
//   tone analysis (ch. 1)                     | the tone factors
//   [tone filter], measurement 1, limiter count | stop?  the limiter
//   envelope 30, gain Approach, measurement i | stop?  (i = 2, 3, 4)
//   samples back from the floats
namespace tarvel {
namespace {

constexpr int kIterations = 5;
constexpr double kCloseEnoughDb = 0.1;
constexpr double kLowCornerHz = 120.0;
constexpr double kHighCornerHz = 7000.0;
constexpr double kFirstSlope = 0.003;
constexpr double kLaterSlope = 30.0;

// Runs one sweep (or pass), adding its wall and processor time to
// ctx.passTimes when asked to.
template <typename Pass>
ResultCode Timed(ConversionContext& ctx, const char* name, Pass pass) {
  if (ctx.passTimes == nullptr) return pass();
  const auto start = std::chrono::steady_clock::now();
  const std::clock_t cpuStart = std::clock();
  const ResultCode code = pass();
  ctx.passTimes->Add(name, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                     static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
  return code;
}

void StartConversion(double targetDb, ConversionContext& ctx) {
  ctx.state.outcome.store(Outcome::Ok);
  ctx.figures = LevelFigures{};
  ctx.figures.targetAmplitude = DbToAmplitude(targetDb);
  ctx.state.progressPercent.store(0, std::memory_order_relaxed);
  const auto frames = static_cast<double>(ctx.store.FrameCount());
  const double channels = ctx.store.Channels();
  ctx.unitsDone = 0.0;
  ctx.totalUnits = frames * ((channels * 6 + 1) + (channels * 3 + 1) * 5);
  ctx.bucketStep = ctx.store.FrameCount() / kGraphBuckets;
  ConversionResult& r = ctx.result;
  r.inputDb.reset();
  r.outputDb.reset();
  r.distortion.reset();
  r.lowGain.reset();
  r.highGain.reset();
  r.repair.reset();
  ctx.state.step.store(Step::Converting);
  ctx.distortionFigure = 0.0;
}

double MeasuredDb(const ConversionContext& ctx) { return AmplitudeToDb(ctx.figures.levelAmplitude); }

// Floats from the raw frames, the first measurement and the slow envelope
// spread, which reads the frame envelope as the measurement writes it.
ResultCode FirstSweep(ConversionContext& ctx) {
  const std::unique_ptr<SweepStage> toFloats = MakeToWorkingStage(ctx);
  Measurement measurement(ctx, 0);
  const std::unique_ptr<SweepStage> spread = MakeSpreadStage(kFirstSlope, ctx);
  Sweep sweep(ctx);
  sweep.Add(*toFloats);
  measurement.AddTo(sweep, toFloats.get());
  sweep.Add(*spread, &measurement.Scan());
  return Timed(ctx, "floats, measure 0, envelope 0.003", [&] { return sweep.Run(); });
}

// The gain of the first iteration, then the repair and the tone analysis
// it is followed by; ends with the tone factors (1 when the tone control
// is off).
ResultCode FirstGain(ConversionContext& ctx, double& low, double& high) {
  const std::unique_ptr<SweepStage> gain = MakeGainStage(GainMode::Maximize, ctx);
  ClipRepair repair(ctx);
  Sweep maximize(ctx);
  maximize.Add(*gain);
  if (ctx.options.autoRecover) repair.AddMeasuring(maximize, gain.get());
  if (Timed(ctx, "gain Maximize, repair scan", [&] { return maximize.Run(); }) != kDone) return kFailed;

  const bool repairs = ctx.options.autoRecover && repair.Repairs();
  ToneSpectrum spectrum(ctx);
  Sweep after(ctx);
  SweepStage* repaired = repairs ? &repair.AddRepairing(after, nullptr) : nullptr;
  if (ctx.options.tone) spectrum.AddChannel(after, 0, repaired);
  if (Timed(ctx, "repair, tone analysis", [&] { return after.Run(); }) != kDone) return kFailed;
  if (repairs) repair.WriteFigure();
  low = high = 1.0;
  if (!ctx.options.tone) return kDone;
  for (int c = 1; c < ctx.store.Channels(); ++c) {
    Sweep channel(ctx);
    spectrum.AddChannel(channel, c, nullptr);
    if (Timed(ctx, "tone analysis", [&] { return channel.Run(); }) != kDone) return kFailed;
  }
  const BandFactors factors = spectrum.Factors(kLowCornerHz, kHighCornerHz);
  low = factors.low;
  high = factors.high;
  ctx.result.lowGain = low;
  ctx.result.highGain = high;
  return kDone;
}

// The second measurement, after the tone filter; the limiter's count is
// made on the way, for the limiter that follows unless the level is close
// enough already.
ResultCode SecondMeasurement(ConversionContext& ctx, double low, double high, AmplitudeHistogram& histogram) {
  const std::unique_ptr<SweepStage> filter =
      ctx.options.tone ? MakeToneApplyStage(kLowCornerHz, kHighCornerHz, low, high, ctx) : nullptr;
  Measurement measurement(ctx, 1);
  const std::unique_ptr<SweepStage> count = MakeAmplitudeCountStage(ctx, histogram);
  Sweep sweep(ctx);
  if (filter != nullptr) sweep.Add(*filter);
  measurement.AddTo(sweep, filter.get());
  sweep.Add(*count, filter.get());
  return Timed(ctx, "tone filter, measure 1, limiter count", [&] { return sweep.Run(); });
}

// Iteration i − 1's envelope and gain (mode Approach), then measurement i:
// each stage reads the frames the one before it has finished.
ResultCode NextMeasurement(int i, ConversionContext& ctx) {
  const std::unique_ptr<SweepStage> spread = MakeSpreadStage(kLaterSlope, ctx);
  const std::unique_ptr<SweepStage> gain = MakeGainStage(GainMode::Approach, ctx);
  Measurement measurement(ctx, i);
  Sweep sweep(ctx);
  sweep.Add(*spread);
  sweep.Add(*gain, spread.get());
  measurement.AddTo(sweep, gain.get());
  return Timed(ctx, "envelope 30, gain Approach, measure", [&] { return sweep.Run(); });
}

bool CloseEnough(double targetDb, double level) { return std::fabs(targetDb - level) < kCloseEnoughDb; }

// Measures and adjusts until the level is within 0.1 dB of the target (from
// the second measurement on) or five measurements are made.
ResultCode Iterate(double targetDb, ConversionContext& ctx, double& level) {
  if (FirstSweep(ctx) != kDone) return kFailed;
  ctx.result.inputDb = MeasuredDb(ctx);
  double low = 1.0;
  double high = 1.0;
  if (FirstGain(ctx, low, high) != kDone) return kFailed;
  auto histogram = std::make_unique<AmplitudeHistogram>();
  if (SecondMeasurement(ctx, low, high, *histogram) != kDone) return kFailed;
  level = MeasuredDb(ctx);
  if (CloseEnough(targetDb, level)) return kDone;
  DistortionLimitCounted(ctx.options.distortionLimit, *histogram, ctx);
  for (int i = 2; i < kIterations; ++i) {
    if (NextMeasurement(i, ctx) != kDone) return kFailed;
    level = MeasuredDb(ctx);
    if (CloseEnough(targetDb, level)) break;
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
  ctx.result.outputDb = level;
  ctx.result.distortion = ctx.distortionFigure;
  ctx.state.progressPercent.store(100, std::memory_order_relaxed);
}

ResultCode Convert(double targetDb, ConversionContext& ctx) {
  StartConversion(targetDb, ctx);
  double level = 0.0;
  if (Iterate(targetDb, ctx, level) != kDone) return kFailed;
  if (Timed(ctx, "samples back", [&] { return FromWorkingCopy(ctx); }) != kDone) return kFailed;
  Finish(level, ctx);
  return kDone;
}

}  // namespace

ResultCode LevelConvert(ConversionJob& job, ConversionContext& ctx) {
  job.result = kDone;
  const ResultCode result = Convert(job.targetDb, ctx);
  if (result != kDone) ctx.store.ReleaseStore();
  job.result = result;
  // Last act: publishes everything above to the runner.
  ctx.state.conversionRunning.store(false, std::memory_order_release);
  return result;
}

}  // namespace tarvel
