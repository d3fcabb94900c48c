#include "batch/batch_lane.h"

#include "batch/output_folders.h"
#include "convert/runners.h"
#include "filelist/folder_scan.h"

namespace tarvel {
namespace {

void SaveOutput(ConversionLane& lane, Pump& pump, const std::filesystem::path& input,
                const std::filesystem::path& output, const LaneJob& job, RowOutcome& outcome) {
  RowFolder folder = OpenRowFolder(job.outputRoot, output, *job.inputs, false);
  if (folder.status != RowFolder::Status::Ready) {
    lane.store.ReleaseStore();
    lane.state.outcome.store(Outcome::SaveFailed);
    if (folder.status == RowFolder::Status::Refused) outcome.refusedFolder = folder.realFolder;
    return;
  }
  FileJob save{output, kFailed, lane.partFiles, job.keepChunks ? input : std::filesystem::path()};
  save.folder = &folder.folder;
  save.replace = job.overwrite;
  // The lane settles the row from the outcome the writer leaves.
  static_cast<void>(RunSaveWaveFile(std::move(save), lane.state, lane.store, pump));
}

}  // namespace

RowOutcome ConvertOnLane(ConversionLane& lane, Pump& pump, int row, const std::filesystem::path& input,
                         const std::filesystem::path& output, const LaneJob& job) {
  const LaneHooks& hooks = job.hooks;
  RowOutcome outcome;
  outcome.row = row;
  outcome.lane = &lane;
  // The lane's own core, for as long as it works on this row; what no lane
  // holds, a conversion may borrow.
  CoreBudget& cores = *lane.context.cores;
  const HeldCore held(cores);
  lane.state.progressPercent.store(0);
  lane.store.ClearFailure();
  const auto settle = [&] {
    lane.store.ReleaseStore();  // whatever a step left behind on failure or abort
    if (lane.store.Mode() == StoreMode::FileBacked) DeleteTempFiles(lane.store.Settings().tempFolder);
    const StoreFailure failure = lane.store.LastFailure();
    outcome.shortOfRoom = failure == StoreFailure::NoSpace || failure == StoreFailure::NoMemory;
    outcome.outcome = lane.state.outcome.load();
  };
  if (RunOpenWaveFile(input, lane.state, lane.store, pump, &cores) != kDone) {
    settle();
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
      SaveOutput(lane, pump, input, output, job, outcome);
    }
  }
  settle();
  // Another run's output took the name first: a skip, as if it had been
  // there when the row began, with no cells of a conversion not saved.
  if (outcome.outcome == Outcome::SkippedExists) outcome.readOk = false;
  if (!job.dryRun) {
    if (const auto time = ReadableFileTime(output)) outcome.outputTime = LocalTimeText(*time);
  }
  return outcome;
}

}  // namespace tarvel
