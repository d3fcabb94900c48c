// Micro-benchmarks of the signal passes on an in-memory stereo store of
// music-like material (half a million frames: one million samples).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "dsp/clip_recover.h"
#include "dsp/distortion_limit.h"
#include "dsp/gain_shape.h"
#include "dsp/real_fft.h"
#include "dsp/tone_control.h"

namespace tarvel {
namespace {

// Times the signal passes against one shared Bench, and a bare transform on buffers of its own.
// Shared builds the Bench on first use; RunPass then calls Restore with the clock stopped and
// times one pass over the working copy. Restore brings back the samples and the unit counters but
// not ctx.figures, so a benchmark that depends on a figure sets it itself.
constexpr std::int64_t kFrames = 500000;

// A stereo store in memory, working copy and frame envelope filled.
struct Bench {
  JobState state;
  SampleStore store{StoreSettings{".", std::uint64_t{1} << 40}};
  ConversionResult result;
  // Built from the three members above, and members are initialized in declaration order, so it
  // has to stay below them.
  ConversionContext ctx{state, store, result};
  std::vector<float> original;

  Bench() {
    const StoreLayout layout = StoreLayout::Of(WaveFormat{1, 2, 44100, 176400, 4, 16, 0}, kFrames * 4);
    if (store.AllocateStore(layout, state) != kDone) std::abort();
    // A fixed seed, so that runs are compared on the same noise.
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0.0, 300.0);
    original.resize(2 * kFrames);
    for (std::int64_t f = 0; f < kFrames; ++f) {
      const double t = f / 44100.0;
      // Runs between 0 and 1 with a period of 5 s, so the 11.3 s of material hold loud and
      // near-silent stretches.
      const double swell = 0.5 + 0.5 * std::sin(2 * M_PI * 0.2 * t);
      const double x = swell * (14000 * std::sin(2 * M_PI * 110 * t) + 9000 * std::sin(2 * M_PI * 1750 * t));
      // The two tones can add up to 23000, or 32200 after the factor 1.4, so the clamp flattens
      // the loudest left peaks at 30000. The right channel reaches about 18400 plus noise and
      // keeps its round peaks.
      original[2 * f] = static_cast<float>(std::trunc(std::clamp(x * 1.4 + noise(rng), -30000.0, 30000.0)));
      original[2 * f + 1] = static_cast<float>(std::trunc(0.8 * x + noise(rng)));
      *store.FrameEnvelopeAt(f) = static_cast<std::uint16_t>(
          std::max(std::fabs(original[2 * f]), std::fabs(original[2 * f + 1])) + 200);
    }
    ctx.figures = LevelFigures{30000.0, 9000.0, 9235.0};
    Restore();
  }
  void Restore() {
    std::copy(original.begin(), original.end(), store.WorkingCopyAt(0));
    ctx.unitsDone = 0;
    ctx.totalUnits = 1e12;
  }
};

Bench& Shared() {
  // Built on the first call, which RunPass makes before its timed loop, so the setup stays out of
  // the figures.
  static Bench bench;
  return bench;
}

// Each pass runs on a fresh copy of the material; the copy is not timed.
template <typename Pass>
void RunPass(benchmark::State& state, Pass pass) {
  Bench& b = Shared();
  for (auto _ : state) {
    state.PauseTiming();
    b.Restore();
    state.ResumeTiming();
    if (pass(b.ctx) != kDone) state.SkipWithError("pass failed");
  }
  state.SetItemsProcessed(state.iterations() * 2 * kFrames);
}

// One 4096-point transform with tables already built, on the fastest path
// this processor has and on the SSE2 path every x86-64 has.
void RunRealFft4096(benchmark::State& state, Instructions use) {
  std::vector<double> input(4096), a(4096);
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> d(-32768, 32767);
  for (double& v : input) v = d(rng);
  RealFftTables tables;
  for (auto _ : state) {
    // The transform works in place, so each iteration needs the input again; unlike in RunPass,
    // this copy is timed.
    std::copy(input.begin(), input.end(), a.begin());
    RealFft(4096, 1, a.data(), tables, use);
    benchmark::DoNotOptimize(a.data());
  }
  state.SetItemsProcessed(state.iterations() * 4096);
}
void BM_RealFft4096(benchmark::State& state) { RunRealFft4096(state, Instructions::Automatic); }
void BM_RealFft4096Sse2(benchmark::State& state) { RunRealFft4096(state, Instructions::Sse2); }
BENCHMARK(BM_RealFft4096);
BENCHMARK(BM_RealFft4096Sse2);

void BM_GainShapeMaximize(benchmark::State& s) {
  RunPass(s, [](ConversionContext& c) { return GainShape(GainMode::Maximize, c); });
}
void BM_GainShapeApproach(benchmark::State& s) {
  RunPass(s, [](ConversionContext& c) { return GainShape(GainMode::Approach, c); });
}
void BM_DistortionLimit(benchmark::State& s) {
  RunPass(s, [](ConversionContext& c) {
    // Set on each iteration because Restore leaves the figures alone.
    c.figures.targetAmplitude = 9235.0;
    return DistortionLimit(0.1, c);
  });
}
void BM_ClipRecover(benchmark::State& s) {
  RunPass(s, [](ConversionContext& c) { return ClipRecover(c); });
}
void BM_ToneAnalyze(benchmark::State& s) {
  RunPass(s, [](ConversionContext& c) {
    double l = 0, h = 0;
    return ToneAnalyze(120.0, 7000.0, c, l, h);
  });
}
void BM_ToneApply(benchmark::State& s) {
  // Takes constants instead of what ToneAnalyze finds, so this benchmark also works when it is run
  // alone.
  RunPass(s, [](ConversionContext& c) { return ToneApply(120.0, 7000.0, 2.2, 1.3, c); });
}
BENCHMARK(BM_GainShapeMaximize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GainShapeApproach)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistortionLimit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipRecover)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToneAnalyze)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToneApply)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvel
