/*
 * Lets a caller run the open, save and convert steps as plain blocking calls. The job lives in the
 * runner's own frame, the worker writes into it, and its result is read after RunWorker returns.
 * Both file steps share one running flag and thread slot, while the conversion has its own pair.
 */
#include "convert/runners.h"

#include "jobs/worker_runner.h"
#include "convert/level_convert.h"
#include "wav/wave_io.h"

namespace tarvel {

ResultCode RunOpenWaveFile(const std::filesystem::path& path, JobState& state, SampleStore& store, Pump& pump,
                           CoreBudget* cores) {
  FileJob job{path};
  job.cores = cores;
  // The lambda captures job by reference, so RunWorker must not return before the worker has
  // finished with it.
  RunWorker(state.fileJobRunning, state.fileJobThread, pump,
            [&] { static_cast<void>(OpenWaveFile(job, state, store)); });
  return job.result;
}

ResultCode RunSaveWaveFile(const std::filesystem::path& path, JobState& state, SampleStore& store, Pump& pump,
                           PartFileRegistry* partFiles, const std::filesystem::path& chunksFrom) {
  return RunSaveWaveFile(FileJob{path, kFailed, partFiles, chunksFrom}, state, store, pump);
}

ResultCode RunSaveWaveFile(FileJob job, JobState& state, SampleStore& store, Pump& pump) {
  RunWorker(state.fileJobRunning, state.fileJobThread, pump,
            [&] { static_cast<void>(SaveWaveFile(job, state, store)); });
  return job.result;
}

ResultCode RunLevelConvert(double targetDb, ConversionContext& context, Pump& pump) {
  ConversionJob job{targetDb};
  RunWorker(context.state.conversionRunning, context.state.conversionThread, pump,
            [&] { static_cast<void>(LevelConvert(job, context)); });
  return job.result;
}

}  // namespace tarvel
