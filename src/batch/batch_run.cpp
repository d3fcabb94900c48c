/*
 * Drives a batch run over the file list, on one lane or several. Run checks the settings, fills
 * the state the rows share and hands over to RunSequential or RunParallel. In both, PrepareRow
 * decides on the calling thread whether a row is to be converted, ConvertOnLane does the work, and
 * FinishRow puts the result into the list and tells the host. An abort is a flag in the lanes'
 * states; once PrepareRow or FinishRow sees it, stop_ ends the loops. EndRun then brings lanes and
 * host back to rest.
 */
#include "batch/batch_run.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "batch/output_folders.h"
#include "filelist/folder_scan.h"
#include "wav/part_file.h"

namespace tarvel {
namespace {

// Part files that runs left when they crashed or were killed, beside the
// outputs this run will write; those of live runs stay.
void RemoveLeftoverPartFiles(const FileList& list) {
  // A set, so that a subfolder shared by many rows is searched once.
  std::set<std::string> subfolders;
  for (const FileRow& row : list.rows) subfolders.insert(row.cells[kColSubfolder]);
  for (const std::string& subfolder : subfolders) {
    PartFile::RemoveLeftovers(list.outputFolder / PathFromUtf8(subfolder));
  }
}

// A row stopped before it had a result of its own.
RowOutcome AbortedOutcome(int row) {
  // readOk stays false and lane null, so FinishRow takes no figures from a lane for this row.
  RowOutcome outcome;
  outcome.row = row;
  outcome.outcome = Outcome::Aborted;
  return outcome;
}

}  // namespace

// A row handed to a lane thread; done is set (release) after the outcome.
struct BatchRun::Pending {
  WaitPump pump;
  RowOutcome outcome;
  std::atomic<bool> done{false};
  // Must be joined before the Pending goes: destroying a joinable std::thread ends the program.
  std::thread thread;
  bool exclusive = false;  // the run's only row, with every lane's memory
};

// The list and the host are held by reference and the lanes by plain pointer, so they must outlive
// the run. At least one lane is needed, as lanes_.front() is used without a test.
BatchRun::BatchRun(FileList& list, BatchHost& host, std::vector<ConversionLane*> lanes)
    : list_(list), host_(host), lanes_(std::move(lanes)) {}

// Lane 0 can speak for all lanes because RequestAbort and Run set and clear the flag on every one.
bool BatchRun::AbortSeen() const { return lanes_.front()->state.AbortRequested(); }

void BatchRun::RequestAbort() {
  for (ConversionLane* lane : lanes_) lane->state.abort.store(true);
}

BatchOutcome BatchRun::Run(const CheckedSettings& settings, const BatchOptions& options) {
  for (ConversionLane* lane : lanes_) lane->state.abort.store(false);
  if (!settings.Ok()) {
    host_.ShowMessage(*settings.failure);
    return BatchOutcome::ChecksFailed;
  }
  if (options.overwrite && list_.staleOutputFound && !host_.AskOkCancel(Notice::StaleOutputs)) {
    return BatchOutcome::Cancelled;
  }

  options_ = options;
  inputTree_.reset();
  if (!options_.dryRun) {
    inputTree_.emplace(list_);
    RemoveLeftoverPartFiles(list_);
  }
  options_.conversion.distortionLimit = settings.distortionLimit;
  // Has to follow the emplace above, since it keeps a pointer into inputTree_. The lane threads
  // read laneJob_, so neither may change while a lane works.
  laneJob_ = {settings.targetDb, options_.dryRun, options_.keepChunks, options_.hooks, options_.overwrite,
              inputTree_ ? &*inputTree_ : nullptr, list_.outputFolder};
  for (ConversionLane* lane : lanes_) lane->context.options = options_.conversion;
  host_.RunStarting(settings.texts);
  overallPercent_ = 0;
  host_.OverallProgress(0);

  lanes_.front()->state.batchActive.store(true);
  rowCount_ = list_.RowCount();
  convertRow_ = 0;
  autoPlayState_ = AutoPlayState::kNothingRead;
  firstReadRecorded_ = false;
  stop_ = false;
  settledRows_ = 0;
  host_.RunStarted(rowCount_);
  if (lanes_.size() > 1) {
    RunParallel();
  } else {
    RunSequential();
  }
  // Read before EndRun, so that an abort requested while the closing message is up does not change
  // the result of a run that was through.
  const bool aborted = AbortSeen();
  EndRun();
  return aborted ? BatchOutcome::Aborted : BatchOutcome::Completed;
}

void BatchRun::SetOverallProgress(int row) {
  // One lane settles rows in list order; more lanes count them.
  const int done = lanes_.size() > 1 ? ++settledRows_ : row + 1;
  // The third of 8 rows gives 37.5, shown as 37. rowCount_ cannot be 0 here, since a row has just
  // been settled.
  const int percent = static_cast<int>(done * 100.0 / rowCount_);
  overallPercent_ = std::max(overallPercent_, percent);
  host_.OverallProgress(overallPercent_);
}

void BatchRun::SettleSkipped(int row, Outcome outcome, bool advance) {
  // With more lanes, lane 0 may be converting another row at this moment, and its outcome belongs
  // to that row.
  if (lanes_.size() == 1) lanes_.front()->state.outcome.store(outcome);
  list_.rows[row].outcome = outcome;
  if (advance) SetOverallProgress(row);
  host_.RowChanged(row);
}

// Returns true when the row is to be converted. On false the row is settled, keeps an earlier
// result, or the run stops; the caller tells the last case by stop_.
bool BatchRun::PrepareRow(int row) {
  if (lanes_.size() == 1) lanes_.front()->state.progressPercent.store(0);
  FileRow& cells = list_.rows[row];
  const auto output = RowOutputPath(list_, cells);
  const int previous = convertRow_;
  convertRow_ = row;
  host_.RowEntered(row);
  host_.PumpOne();
  // The row processed before rests, also when this row's folders fail.
  if (previous != row) {
    list_.rows[previous].nameImage = kImageRest;
    host_.RowChanged(previous);
  }

  if (!OutputNameHeld(row, output)) return false;
  if (!options_.dryRun && !OutputFolderReady(row, output)) return false;
  host_.RowStarting(row, rowCount_);
  // The host has handled events since the row was entered, so an abort may have come in by now.
  // The row gets no outcome then.
  if (AbortSeen()) {
    cells.nameImage = kImageRest;
    host_.RowChanged(row);
    stop_ = true;
    return false;
  }
  if (!options_.overwrite) {
    if (ReadableFileTime(output)) {
      SettleSkipped(row, Outcome::SkippedExists, true);
      return false;
    }
    if (host_.IsPlaying(output)) {
      SettleSkipped(row, Outcome::SkippedPlaying, true);
      return false;
    }
  }
  // A row that already has a result is not converted again, even with overwrite; one that was
  // aborted is.
  return !cells.outcome || *cells.outcome == Outcome::Aborted;
}

bool BatchRun::OutputNameHeld(int row, const std::filesystem::path& output) {
  const std::filesystem::path below = output.lexically_relative(list_.outputFolder);
  // Tests each part below the output folder. For "a/b.wav", trouble with "a" is a failed subfolder
  // and does not advance the progress; trouble with "b.wav" is a failed save and does.
  for (auto part = below.begin(); part != below.end(); ++part) {
    const platform::NameTrouble trouble = platform::TroubleWithName(*part);
    if (trouble == platform::NameTrouble::None) continue;
    host_.OutputNameRefused(output, *part, trouble);
    const bool isFolder = std::next(part) != below.end();
    SettleSkipped(row, isFolder ? Outcome::SubfolderFailed : Outcome::SaveFailed, !isFolder);
    return false;
  }
  return true;
}

bool BatchRun::OutputFolderReady(int row, const std::filesystem::path& output) {
  // Needs inputTree_, which a dry run does not have; PrepareRow skips this call then. The opened
  // folder is let go on return, and the lane opens it anew before writing.
  const RowFolder folder = OpenRowFolder(list_.outputFolder, output, *inputTree_, true, [this] { host_.PumpOne(); });
  if (folder.status == RowFolder::Status::Refused) {
    host_.OutputRefused(output, folder.realFolder);
    SettleSkipped(row, Outcome::SaveFailed, true);
    return false;
  }
  if (folder.status == RowFolder::Status::CannotMake) {
    SettleSkipped(row, Outcome::SubfolderFailed, false);
    return false;
  }
  return true;
}

// Must run before the lane gets another row, because the figures are read from the lane's own
// result.
void BatchRun::FinishRow(const RowOutcome& outcome) {
  FileRow& row = list_.rows[outcome.row];
  if (outcome.refusedFolder) host_.OutputRefused(RowOutputPath(list_, row), *outcome.refusedFolder);
  if (outcome.readOk) {
    const ConversionResult& result = outcome.lane->result;
    row.figures = {result.inputDb, result.outputDb, result.distortion,
                   result.repair,  result.lowGain,  result.highGain};
    host_.ShowConversion(outcome.row, result, outcome.converted);
    if (autoPlayState_ == AutoPlayState::kNothingRead) autoPlayState_ = AutoPlayState::kFirstRead;
    row.cells[kColOutputTime] = outcome.outputTime;
  }
  row.outcome = outcome.outcome;
  SetOverallProgress(outcome.row);
  host_.RowChanged(outcome.row);
  if (AbortSeen()) {
    row.nameImage = kImageRest;
    host_.RowChanged(outcome.row);
    stop_ = true;
    return;
  }
  // The host may leave the state at kFirstRead, so the separate flag is what keeps firstRead to
  // one row per run.
  const bool firstRead = autoPlayState_ == AutoPlayState::kFirstRead && !firstReadRecorded_;
  if (firstRead) firstReadRecorded_ = true;
  host_.RowConverted(outcome.row, firstRead, autoPlayState_);
}

void BatchRun::RunSequential() {
  // stop_ may be set inside PrepareRow or FinishRow; the loop condition catches both.
  for (int row = 0; row < rowCount_ && !stop_; ++row) {
    if (!PrepareRow(row)) continue;
    const FileRow& cells = list_.rows[row];
    host_.RowOnLane(row, 0);
    FinishRow(ConvertOnLane(*lanes_.front(), host_.WorkerPump(), row, RowInputPath(list_, cells),
                            RowOutputPath(list_, cells), laneJob_));
  }
}

std::vector<int> BatchRun::LargestInputFirst() const {
  std::vector<std::pair<std::uintmax_t, int>> sized;
  for (int row = 0; row < rowCount_; ++row) sized.emplace_back(RowInputSize(list_, list_.rows[row]), row);
  // Stable, so equal sizes keep list order: sizes 5, 9, 5 give rows 1, 0, 2. Starting long files
  // early leaves less chance of one running on alone at the end.
  std::stable_sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<int> order;
  for (const auto& entry : sized) order.push_back(entry.second);
  return order;
}

// The list and nearly all host calls stay on the calling thread; a lane thread runs ConvertOnLane
// and then only wakes the pump. Each pass of the main loop takes one step and starts over, so
// ended lanes and a stop are noticed before anything new begins.
void BatchRun::RunParallel() {
  std::vector<std::unique_ptr<Pending>> busy(lanes_.size());
  // Rows that ran short of temporary space or memory while other lanes
  // held some, with the count of files done when they did.
  std::deque<std::pair<int, int>> shortRows;
  int filesDone = 0;
  std::optional<StoreSettings> laneSettings;  // lane 0's own, while a row has the run to itself

  const auto anyBusy = [&] { return std::any_of(busy.begin(), busy.end(), [](const auto& p) { return p != nullptr; }); };
  const auto exclusive = [&] { return std::any_of(busy.begin(), busy.end(), [](const auto& p) { return p && p->exclusive; }); };
  // Gives busy.size() when no lane is free.
  const auto freeLane = [&] { return static_cast<std::size_t>(std::find(busy.begin(), busy.end(), nullptr) - busy.begin()); };

  // The lane must be free. With `alone`, no lane may be busy, since the stores of the others are
  // touched too.
  const auto start = [&](int row, std::size_t lane, bool alone) {
    if (alone) {
      // What one lane would have: the memory of all, and none of the
      // blocks the idle lanes keep for their next file.
      StoreSettings settings = lanes_[lane]->store.Settings();
      laneSettings = settings;
      settings.memoryBudget = 0;
      for (ConversionLane* other : lanes_) {
        // Three lanes with 200 each give this one 600.
        settings.memoryBudget += other->store.Settings().memoryBudget;
        if (other != lanes_[lane]) other->store.ReleaseMemory();
      }
      lanes_[lane]->store.SetSettings(std::move(settings));
    }
    const FileRow& cells = list_.rows[row];
    host_.RowOnLane(row, static_cast<int>(lane));
    auto pending = std::make_unique<Pending>();
    Pending* p = pending.get();
    p->exclusive = alone;
    ConversionLane* batchLane = lanes_[lane];
    // Both paths are worked out here and copied into the thread, so it never reads the list.
    p->thread = std::thread([this, p, batchLane, row, input = RowInputPath(list_, cells),
                             output = RowOutputPath(list_, cells)] {
      p->outcome = ConvertOnLane(*batchLane, p->pump, row, input, output, laneJob_);
      // Pairs with the acquire load in finishEnded, which makes the outcome visible there. Set
      // before Wake, or the loop could wake, find nothing ended and wait again.
      p->done.store(true, std::memory_order_release);
      host_.WorkerPump().Wake();
    });
    busy[lane] = std::move(pending);
  };

  // Finishes every lane that has ended, in list order. A shortage is final
  // only for a row that had the run to itself, as with one lane.
  const auto finishEnded = [&] {
    std::vector<std::size_t> ended;
    for (std::size_t k = 0; k < busy.size(); ++k) {
      if (busy[k] && busy[k]->done.load(std::memory_order_acquire)) ended.push_back(k);
    }
    std::sort(ended.begin(), ended.end(),
              [&](std::size_t a, std::size_t b) { return busy[a]->outcome.row < busy[b]->outcome.row; });
    for (std::size_t k : ended) {
      Pending& p = *busy[k];
      p.thread.join();
      ++filesDone;
      if (p.exclusive) {
        // The lane gets its own memory budget back before it can take another row.
        lanes_[k]->store.SetSettings(*laneSettings);
        laneSettings.reset();
      }
      // Short of room beside other lanes: the row is put off without a result, or counts as
      // aborted once an abort is seen.
      if (p.outcome.shortOfRoom && !p.exclusive && !AbortSeen()) {
        shortRows.emplace_back(p.outcome.row, filesDone);
      } else if (p.outcome.shortOfRoom && !p.exclusive) {
        FinishRow(AbortedOutcome(p.outcome.row));
      } else {
        FinishRow(p.outcome);
      }
      // Only now is the lane free; FinishRow still needed the outcome and the lane's result.
      busy[k].reset();
    }
  };

  const std::vector<int> order = LargestInputFirst();
  std::size_t next = 0;
  int prepared = -1;  // a row ready for the next free lane
  for (;;) {
    finishEnded();
    if (stop_) break;
    const std::size_t lane = freeLane();
    if (!shortRows.empty()) {
      // Nothing new starts while rows wait for room. One is tried again
      // once another lane's file is done, and alone once every lane is.
      const auto [row, doneBefore] = shortRows.front();
      if (!anyBusy()) {
        shortRows.pop_front();
        start(row, 0, true);
      } else if (lane < busy.size() && filesDone > doneBefore && !exclusive()) {
        // filesDone already counted the row's own failed try. A row put off at 3 waits for 4, when
        // another file has ended and may have given up room.
        shortRows.pop_front();
        start(row, lane, false);
      } else {
        host_.WorkerPump().RunOnce();
      }
      continue;
    }
    if (prepared < 0) {
      if (next < order.size()) {
        const int row = order[next++];
        // One row is prepared ahead even while all lanes are busy; a row that needs no conversion
        // just leads to the next pass.
        if (PrepareRow(row)) prepared = row;
      } else if (anyBusy()) {
        host_.WorkerPump().RunOnce();
      } else {
        break;
      }
      continue;
    }
    // A prepared row waits for a free lane, and for the end of a row that has the run to itself.
    if (lane == busy.size() || exclusive()) {
      host_.WorkerPump().RunOnce();
      continue;
    }
    start(prepared, lane, false);
    prepared = -1;
  }
  // Prepared but never started: its image goes to rest and it gets no outcome.
  if (prepared >= 0) {
    list_.rows[prepared].nameImage = kImageRest;
    host_.RowChanged(prepared);
  }
  // Lanes still at work after a stop must be joined here, because their threads use the Pending
  // entries, the lanes and this object.
  while (anyBusy()) {
    finishEnded();
    if (anyBusy()) host_.WorkerPump().RunOnce();
  }
  // Stopped while they waited: they were under way.
  for (const auto& [row, doneBefore] : shortRows) {
    (void)doneBefore;
    // Marked as aborted, these rows are ones PrepareRow lets through again in a later run.
    FinishRow(AbortedOutcome(row));
  }
}

void BatchRun::EndRun() {
  for (ConversionLane* lane : lanes_) lane->state.step.store(Step::Idle);
  lanes_.front()->state.batchActive.store(false);
  // False for an empty list, where convertRow_ is 0 and there is no row 0.
  if (convertRow_ < rowCount_) {
    list_.rows[convertRow_].nameImage = kImageRest;
    host_.RowChanged(convertRow_);
  }
  for (ConversionLane* lane : lanes_) {
    lane->state.progressPercent.store(0);
    lane->store.ReleaseMemory();
    DeleteTempFiles(lane->store.Settings().tempFolder);
  }
  host_.RunEnded();
  host_.ShowMessage(Notice::Finished);
  host_.RunFinished();
}

}  // namespace tarvel
