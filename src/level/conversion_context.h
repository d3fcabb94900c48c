#pragma once
// Everything one conversion works on: the job state, the store, the level
// figures, the progress counters and the result the UI thread reads after
// the conversion has ended. One context per conversion lane; nothing global.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jobs/core_budget.h"
#include "jobs/job_state.h"
#include "simd/kernels.h"
#include "wav/sample_store.h"

namespace tarvel {

inline constexpr int kGraphBuckets = 4096;
using GraphBuffer = std::array<std::int16_t, kGraphBuckets>;

struct GraphBuffers {
  GraphBuffer beforeMax{};
  GraphBuffer beforeMin{};
  GraphBuffer afterMax{};
  GraphBuffer afterMin{};
};

// Doubles in 16-bit sample units, shared by the passes of one conversion.
struct LevelFigures {
  double measuredPeak = 0.0;
  double levelAmplitude = 0.0;
  double targetAmplitude = 0.0;
};

// The settings a conversion reads (the window's option boxes).
struct ConversionOptions {
  bool limiterOn = false;          // HIZUMI_MODE
  double distortionLimit = 0.1;    // percent, three decimals
  bool autoRecover = true;         // AUTO_RECOVER
  bool tone = true;                // TONE
};

// The figures of the file's row (empty where the conversion did not get
// that far, or the step is off) and the graph buffers, read by the UI
// thread only after the conversion running flag has cleared.
struct ConversionResult {
  std::optional<double> inputDb;
  std::optional<double> outputDb;
  std::optional<double> distortion;  // percent
  std::optional<double> repair;      // percent of the samples rebuilt
  std::optional<double> lowGain;     // the tone control's factors
  std::optional<double> highGain;
  GraphBuffers display;
  bool graphValid = false;
};

// Wall and processor seconds per pass (or sweep), summed over what the
// driver runs, and the seconds threads spent in each stage of a sweep;
// collected only when a caller hands one in (benchmarks).
struct PassTimes {
  struct Entry {
    std::string pass;
    double wall = 0.0;
    double cpu = 0.0;
  };
  std::vector<Entry> entries;
  std::vector<Entry> stages;  // wall: seconds busy in the stage, all threads
  void Add(const std::string& pass, double wall, double cpu);
  void AddStage(const std::string& stage, double busy);
};

struct ConversionJob {
  double targetDb = 0.0;
  ResultCode result = kFailed;
};

struct ConversionContext {
  ConversionContext(JobState& s, SampleStore& st, ConversionResult& r) : state(s), store(st), result(r) {}

  JobState& state;
  SampleStore& store;
  ConversionResult& result;
  ConversionOptions options;

  LevelFigures figures;
  GraphBuffers measured;      // written by each measurement
  std::int64_t bucketStep = 0;
  double distortionFigure = 0.0;
  double unitsDone = 0.0;
  double totalUnits = 0.0;
  PassTimes* passTimes = nullptr;
  // The run's cores, of which a sweep borrows helper threads (none: the
  // conversion runs on its own thread alone).
  std::shared_ptr<CoreBudget> cores;
  // The per-sample loops the passes run: the widest version this processor
  // has unless a test or benchmark hands in another.
  const Kernels* kernels = &ChosenKernels();

  // Adds a pass's work to the counters and updates the progress percent.
  void AddProgress(double units);
  // Inside a pass: percent = trunc((position + unitsDone)·100 / totalUnits),
  // kept within 0..100.
  void ReportProgress(double position);
  // True, with the outcome Aborted, when the abort flag is up.
  bool CheckAbort();
};

}  // namespace tarvel
