#include "convert/runners.h"

#include "jobs/worker_runner.h"
#include "convert/level_convert.h"
#include "wav/wave_io.h"

namespace tarvel {

std::int32_t RunOpenWaveFile(const std::filesystem::path& path, JobState& state,
                             SampleStore& store, Pump& pump, CoreBudget* cores) {
  FileJob job{path};
  job.cores = cores;
  RunWorker(state.fileJobRunning, state.fileJobThread, pump,
            [&] { OpenWaveFile(job, state, store); });
  return job.result;
}

std::int32_t RunSaveWaveFile(const std::filesystem::path& path, JobState& state,
                             SampleStore& store, Pump& pump, PartFileRegistry* partFiles,
                             const std::filesystem::path& chunksFrom) {
  return RunSaveWaveFile(FileJob{path, kFailed, partFiles, chunksFrom}, state, store, pump);
}

std::int32_t RunSaveWaveFile(FileJob job, JobState& state, SampleStore& store, Pump& pump) {
  RunWorker(state.fileJobRunning, state.fileJobThread, pump,
            [&] { SaveWaveFile(job, state, store); });
  return job.result;
}

std::uint8_t RunLevelConvert(double targetDb, ConversionContext& context, Pump& pump) {
  ConversionJob job{targetDb};
  RunWorker(context.state.conversionRunning, context.state.conversionThread, pump,
            [&] { LevelConvert(job, context); });
  return job.result;
}

}  // namespace tarvel
