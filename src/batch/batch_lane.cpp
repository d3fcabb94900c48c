#include "batch/batch_lane.h"

#include "filelist/folder_scan.h"
#include "convert/runners.h"

namespace tarvel {

RowOutcome ConvertOnLane(ConversionLane& lane, Pump& pump, int row, const std::filesystem::path& input,
                         const std::filesystem::path& output, const LaneJob& job) {
  const LaneHooks& hooks = job.hooks;
  RowOutcome outcome;
  outcome.row = row;
  outcome.lane = &lane;
  // The lane's own core, for as long as it works on this row; what no lane
  // holds, a conversion may borrow.
  CoreBudget& cores = *lane.context.cores;
  cores.Hold();
  struct Release {
    CoreBudget& cores;
    ~Release() { cores.Release(); }
  } release{cores};
  lane.state.progressPercent.store(0);
  if (RunOpenWaveFile(input, lane.state, lane.store, pump, &cores) != kDone) {
    outcome.status = lane.state.status.Get();
    lane.store.ReleaseStore();
    return outcome;
  }
  outcome.readOk = true;
  if (hooks.afterRead) hooks.afterRead(row, lane.store);
  if (RunLevelConvert(job.targetDb, lane.context, pump) == kDone) {
    outcome.converted = true;
    if (hooks.afterConvert) hooks.afterConvert(row, lane.store);
    if (job.dryRun) {
      lane.store.ReleaseStore();
    } else {
      RunSaveWaveFile(output, lane.state, lane.store, pump, lane.partFiles, job.keepChunks ? input : std::filesystem::path());
    }
  }
  lane.store.ReleaseStore();  // whatever a step left behind on failure or abort
  outcome.status = lane.state.status.Get();
  if (!job.dryRun) {
    if (const auto time = ReadableFileTime(output)) outcome.outputTime = LocalTimeText(*time);
  }
  return outcome;
}

}  // namespace tarvel
