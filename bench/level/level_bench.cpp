// Micro-benchmarks of the measurement and the envelope pass over one
// million stereo frames of music-like material held in memory.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "level/measure_level.h"
#include "level/spread_envelope.h"

namespace tarvel {
namespace {

// Times MeasureLevel and SpreadEnvelope on a Setup that each benchmark builds before its loop. The
// working copy is filled once and not restored between iterations, which works as long as neither
// pass changes the samples. SpreadEnvelope does change the frame envelope, so MeasureLevel
// rebuilds it off the clock before each timed call.
constexpr std::int64_t kFrames = 1 << 20;

struct Setup {
  JobState state;
  SampleStore store;
  ConversionResult result;
  ConversionContext ctx{state, store, result};

  explicit Setup(bool fractional) {
    const StoreLayout layout = StoreLayout::Of(WaveFormat{1, 2, 44100, 176400, 4, 16, 0}, kFrames * 4);
    if (store.AllocateStore(layout, state) != kDone) std::abort();
    float* x = store.WorkingCopyAt(0);
    std::mt19937 rng(1);
    std::normal_distribution<float> noise(0.0f, 200.0f);
    for (std::int64_t f = 0; f < kFrames; ++f) {
      const double t = static_cast<double>(f) / 44100.0;
      const double s = (0.5 + 0.5 * std::sin(t)) * 12000.0 * std::sin(2 * M_PI * 220.0 * t);
      for (int c = 0; c < 2; ++c) {
        // Noise is drawn per channel, so left and right differ slightly around the same tone.
        const float v = static_cast<float>(s) + noise(rng);
        x[2 * f + c] = fractional ? v : std::trunc(v);
      }
    }
    ctx.bucketStep = kFrames / kGraphBuckets;
    // unitsDone is not reset between iterations, so the total is set far above what a long run can
    // add up to.
    ctx.totalUnits = 1e18;
  }
};

void BM_MeasureLevel(benchmark::State& st) {
  Setup s(st.range(0) != 0);
  for (auto _ : st) {
    if (MeasureLevel(0, s.ctx) != kDone) std::abort();
    benchmark::DoNotOptimize(s.ctx.figures.levelAmplitude);
  }
  // The library multiplies this per-iteration count by the iterations and divides by the time:
  // 2097152 samples, 1000 times in 2 s, give about 1.05 G/s.
  st.counters["Msamples/s"] =
      benchmark::Counter(static_cast<double>(kFrames) * 2, benchmark::Counter::kIsIterationInvariantRate);
}
// 0: whole-number samples (after every pass but the repair); 1: fractions.
BENCHMARK(BM_MeasureLevel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SpreadEnvelope(benchmark::State& st) {
  Setup s(false);
  if (MeasureLevel(0, s.ctx) != kDone) std::abort();
  const double slope = st.range(0) == 0 ? 0.003 : 30.0;
  for (auto _ : st) {
    st.PauseTiming();
    if (MeasureLevel(0, s.ctx) != kDone) std::abort();  // a fresh frame envelope
    st.ResumeTiming();
    if (SpreadEnvelope(slope, s.ctx) != kDone) std::abort();
  }
  // Counted in frames, as the envelope has one entry per frame; the rate above counts two samples
  // per frame.
  st.counters["Mframes/s"] =
      benchmark::Counter(static_cast<double>(kFrames), benchmark::Counter::kIsIterationInvariantRate);
}
// 0: slope 0.003 (first iteration); 1: slope 30 (later iterations).
BENCHMARK(BM_SpreadEnvelope)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvel
