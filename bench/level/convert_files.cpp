// Whole-file benchmark: reads, converts (defaults: target 89 dB, tone
// control and repair on, limiter off) and writes each file given, one after
// another on this thread, and prints seconds of audio per wall second with
// the time spent in each step.
//
//   usage: level_convert_files [--kernels portable|avx2|avx512] OUTDIR FILE...
//
// --kernels runs the passes with that version of the per-sample kernels
// instead of the widest one this processor has.

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "convert/conversion_lane.h"
#include "convert/level_convert.h"
#include "level/number_text.h"
#include "texts/face_texts.h"
#include "wav/wave_io.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Takes each input through OpenWaveFile, LevelConvert and SaveWaveFile on one ConversionLane, each
// step working on what the one before left in the lane's store. main chooses the kernels, creates
// the output folder and numbers the outputs; ConvertOne handles one file and reports a failure
// without ending the run. Times meet in a single Totals, which main turns into speeds and shares
// at the end.
std::string Shown(const std::optional<double>& figure, int decimals) {
  return figure ? tarvel::FixedText(*figure, decimals) : std::string();
}

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// std::clock counts the processor time of the whole process, so with several threads at work it
// can exceed the wall time: two threads busy for one second give about 2 s.
double CpuSince(std::clock_t start) { return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC; }

struct Totals {
  double audioSeconds = 0.0;
  double wallSeconds = 0.0;
  double cpuSeconds = 0.0;
  tarvel::PassTimes steps;
};

// One lane for every file, as a batch run has: the store keeps its blocks.
bool ConvertOne(const fs::path& input, const fs::path& output, tarvel::ConversionLane& lane,
                Totals& totals) {
  tarvel::JobState& state = lane.state;
  tarvel::SampleStore& store = lane.store;
  tarvel::ConversionResult& result = lane.result;
  tarvel::ConversionContext& ctx = lane.context;
  // The context keeps this pointer after the call, so the Totals must live as long as conversions
  // run on the lane.
  ctx.passTimes = &totals.steps;

  const auto start = Clock::now();
  const std::clock_t cpuStart = std::clock();
  tarvel::FileJob read{input};
  // Lends the lane's cores to the reader; the context still owns them.
  read.cores = ctx.cores.get();
  auto t = Clock::now();
  auto c = std::clock();
  if (tarvel::OpenWaveFile(read, state, store) != tarvel::kDone) {
    std::fprintf(stderr, "%s: %s\n", input.c_str(), tarvel::TextsOf(state.outcome.load()).word);
    return false;
  }
  totals.steps.Add("read", Since(t), CpuSince(c));
  // Worked out before the save, because SaveWaveFile releases the store. The cast keeps fractions
  // of a second: 66150 frames at 44100 Hz are 1.5 s.
  const double audio = static_cast<double>(store.FrameCount()) / store.Format().sampleRate;
  tarvel::ConversionJob job{89.0};
  // No Add follows this step: the passes record their own times through ctx.passTimes.
  if (tarvel::LevelConvert(job, ctx) != tarvel::kDone) {
    std::fprintf(stderr, "%s: %s\n", input.c_str(), tarvel::TextsOf(state.outcome.load()).word);
    return false;
  }
  tarvel::FileJob write{output};
  t = Clock::now();
  c = std::clock();
  if (tarvel::SaveWaveFile(write, state, store) != tarvel::kDone) {
    std::fprintf(stderr, "%s: %s\n", output.c_str(), tarvel::TextsOf(state.outcome.load()).word);
    return false;
  }
  totals.steps.Add("write", Since(t), CpuSince(c));
  const double wall = Since(start);
  // Reached only when all three steps succeeded, so a failed file adds neither audio nor time to
  // these three sums.
  totals.audioSeconds += audio;
  totals.wallSeconds += wall;
  totals.cpuSeconds += CpuSince(cpuStart);
  // A figure without a value prints as empty text. The speed is audio over wall time: 240 s
  // converted in 1.2 s shows as 200x.
  std::printf("%-40s %8.1f s audio %8.3f s wall %7.0fx  in %s dB out %s dB dist %s repair %s tone %s/%s\n",
              input.filename().c_str(), audio, wall, audio / wall, Shown(result.inputDb, 1).c_str(),
              Shown(result.outputDb, 1).c_str(), Shown(result.distortion, 3).c_str(), Shown(result.repair, 4).c_str(),
              Shown(result.lowGain, 1).c_str(), Shown(result.highGain, 1).c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const tarvel::Kernels* kernels = &tarvel::ChosenKernels();
  int first = 1;
  if (argc > 2 && std::string(argv[1]) == "--kernels") {
    // Cleared first, so that a name matching none of the kernels usable here is told apart from
    // the default choice.
    kernels = nullptr;
    for (const tarvel::Kernels* here : tarvel::KernelsHere()) {
      if (argv[2] == std::string(here->name)) kernels = here;
    }
    if (kernels == nullptr) {
      std::fprintf(stderr, "no kernels named %s on this processor\n", argv[2]);
      return 2;
    }
    // Index of OUTDIR: 1 without the option, 3 after --kernels and its value.
    first = 3;
  }
  // OUTDIR and at least one FILE must follow, so argc is at least 3 without the option and 5 with
  // it.
  if (argc < first + 2) {
    std::fprintf(stderr, "usage: %s [--kernels portable|avx2|avx512] OUTDIR FILE...\n", argv[0]);
    return 2;
  }
  const fs::path outDir = argv[first];
  fs::create_directories(outDir);
  // Declared before the lane and so destroyed after it, since the lane's context points into it.
  Totals totals;
  tarvel::ConversionLane lane(tarvel::StoreSettings{outDir});
  lane.context.kernels = kernels;
  std::printf("kernels: %s\n", kernels->name);
  int failed = 0;
  for (int i = first + 1; i < argc; ++i) {
    const fs::path input = argv[i];
    // The position in front keeps inputs of the same name apart: a/x.wav and b/x.wav become
    // 1_x.wav and 2_x.wav.
    const fs::path output = outDir / (std::to_string(i - first) + "_" + input.filename().string());
    if (!ConvertOne(input, output, lane, totals)) ++failed;
  }
  // Gives 0 when nothing was converted, where a plain division would print inf or nan.
  const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
  std::printf("\ntotal: %.1f s of audio in %.3f s wall (%.3f s processor): %.0fx real time (%.0fx by processor time)\n",
              totals.audioSeconds, totals.wallSeconds, totals.cpuSeconds,
              ratio(totals.audioSeconds, totals.wallSeconds), ratio(totals.audioSeconds, totals.cpuSeconds));
  std::printf("%-40s %9s %7s %9s %7s\n", "step", "wall s", "share", "cpu s", "share");
  for (const auto& e : totals.steps.entries) {
    std::printf("%-40s %9.3f %6.1f%% %9.3f %6.1f%%\n", e.pass.c_str(), e.wall, 100.0 * ratio(e.wall, totals.wallSeconds),
                e.cpu, 100.0 * ratio(e.cpu, totals.cpuSeconds));
  }
  std::printf("\n%-40s %9s %7s\n", "stage (memory mode)", "busy s", "of cpu");
  for (const auto& e : totals.steps.stages) {
    // For a stage the wall field holds busy seconds, so it is set against processor time and not
    // against elapsed time.
    std::printf("%-40s %9.3f %6.1f%%\n", e.pass.c_str(), e.wall, 100.0 * ratio(e.wall, totals.cpuSeconds));
  }
  tarvel::DeleteTempFiles(outDir);
  return failed == 0 ? 0 : 1;
}
