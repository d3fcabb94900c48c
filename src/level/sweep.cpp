#include "level/sweep.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "jobs/core_budget.h"

namespace tarvel {
namespace {

// A fault of the code, not of the file; it has no text of its own.
ResultCode FailFaultySweep(ConversionContext& ctx) {
  ctx.state.outcome.store(Outcome::Memory5);
  return kFailed;
}

}  // namespace

ResultCode SweepStage::RunBlock(std::int64_t, std::int64_t, int) { return kDone; }
ResultCode SweepStage::Advance(std::int64_t, std::int64_t) { return kDone; }

SweepStage& Sweep::Add(SweepStage& stage, SweepStage* input) {
  int from = -1;
  for (std::size_t k = 0; k < links_.size(); ++k) {
    if (links_[k].stage == input) from = static_cast<int>(k);
  }
  // An input that was never added would let the stage read everything at once.
  const bool known = input == nullptr || from >= 0;
  assert(known);
  if (!known) miswired_ = true;
  links_.push_back({&stage, from});
  return stage;
}

ResultCode Sweep::Run() {
  if (miswired_) return FailFaultySweep(ctx_);
  ctx_.store.InvalidateWindows();
  const ResultCode code =
      ctx_.store.Mode() == StoreMode::InMemory ? RunBlockwise() : RunOneAfterAnother();
  if (code != kDone) return kFailed;
  double units = 0.0;
  for (const SweepLink& link : links_) units += link.stage->units;
  if (units > 0.0) ctx_.AddProgress(units);
  return kDone;
}

// File-backed: each stage over the whole file, block by block, then the next.
ResultCode Sweep::RunOneAfterAnother() {
  const std::int64_t frames = FrameCount(ctx_);
  double before = 0.0;  // units of the stages already done
  for (const SweepLink& link : links_) {
    SweepStage& stage = *link.stage;
    stage.Prepare(1);
    ctx_.store.InvalidateWindows();
    const auto report = [&](std::int64_t reached) {
      const double share = frames > 0 ? static_cast<double>(reached) / static_cast<double>(frames) : 1.0;
      ctx_.ReportProgress(before + stage.units * share);
    };
    if (stage.Serial()) {
      while (stage.Reached() < frames || stage.Finished() < frames) {
        if (ctx_.CheckAbort()) return kFailed;
        const std::int64_t reached = stage.Reached();
        const std::int64_t finished = stage.Finished();
        if (stage.Advance(frames, std::min(frames, reached + kSweepBlockFrames)) != kDone) return kFailed;
        // With the whole input ready, a call that gets nowhere never will.
        const bool stuck = stage.Reached() == reached && stage.Finished() == finished;
        assert(!stuck);
        if (stuck) return FailFaultySweep(ctx_);
        report(stage.Reached());
      }
    } else {
      for (std::int64_t f = 0, end = 0; f < frames; f = end) {
        if (ctx_.CheckAbort()) return kFailed;
        if (MapBlock(ctx_, stage.areas, f, std::min(frames, f + kSweepBlockFrames), end) != kDone) return kFailed;
        if (stage.RunBlock(f, end, 0) != kDone) return kFailed;
        report(end);
      }
    }
    if (stage.Finish() != kDone) return kFailed;
    EndPass(ctx_, stage.areas);
    before += stage.units;
  }
  return kDone;
}

namespace {

// Hands out the blocks of a memory sweep to the threads that run it: each
// thread takes the latest stage that has work (so blocks leave the
// pipeline soon after entering it), runs it without the lock, and records
// how far the stage got.
class BlockScheduler {
 public:
  BlockScheduler(ConversionContext& ctx, std::vector<SweepLink> links, std::int64_t frames)
      : ctx_(ctx), links_(std::move(links)), frames_(frames), blocks_((frames + kSweepBlockFrames - 1) / kSweepBlockFrames),
        tracks_(links_.size()) {
    for (std::size_t s = 0; s < links_.size(); ++s) {
      if (links_[s].input >= 0) tracks_[static_cast<std::size_t>(links_[s].input)].readers.push_back(static_cast<int>(s));
      if (!links_[s].stage->Serial()) tracks_[s].done.assign(static_cast<std::size_t>(blocks_), 0);
      Settle(static_cast<int>(s));
    }
  }

  void Work(int worker) {
    std::unique_lock lock(mutex_);
    while (!failed_ && complete_ < links_.size()) {
      Task task;
      if (!FindTask(task)) {
        // Nothing to hand out and nothing running that could change that.
        const bool stuck = inFlight_ == 0;
        assert(!stuck);
        if (stuck) {
          stuck_ = failed_ = true;
          break;
        }
        ++waiting_;
        const Clock::time_point start = timed_ ? Clock::now() : Clock::time_point{};
        wake_.wait(lock);
        if (timed_) waited_ += std::chrono::duration<double>(Clock::now() - start).count();
        --waiting_;
        continue;
      }
      ++inFlight_;
      lock.unlock();
      const Clock::time_point start = timed_ ? Clock::now() : Clock::time_point{};
      const ResultCode code = ctx_.CheckAbort() ? kFailed : RunTask(task, worker);
      const Clock::time_point end = timed_ ? Clock::now() : Clock::time_point{};
      lock.lock();
      if (timed_) tracks_[static_cast<std::size_t>(task.stage)].seconds += std::chrono::duration<double>(end - start).count();
      --inFlight_;
      Record(task, code);
      if (waiting_ > 0) wake_.notify_all();
    }
    if (waiting_ > 0) wake_.notify_all();
  }

  bool Failed() const { return failed_; }
  // Failed because no stage could go on (see FailFaultySweep).
  bool Stuck() const { return stuck_; }

  // Seconds the threads spent in each stage, for benchmark profiles.
  void AddBusyTimes(PassTimes& times) const {
    for (std::size_t s = 0; s < links_.size(); ++s) times.AddStage(links_[s].stage->name, tracks_[s].seconds);
    times.AddStage(std::string("(waiting for work) sweep from ") + links_.front().stage->name, waited_);
  }

 private:
  struct Track {
    std::vector<int> readers;
    // Parallel stages: the next block to hand out, which blocks are done,
    // and how many from the first on.
    std::int64_t next = 0;
    std::vector<char> done;
    std::int64_t doneBlocks = 0;
    // Serial stages.
    bool busy = false;
    bool idle = false;  // the last call got nowhere with these bounds
    std::int64_t lastReady = -1;
    std::int64_t lastLimit = -1;
    std::int64_t reached = 0;
    std::int64_t finished = 0;
    bool complete = false;
    double seconds = 0.0;  // spent in the stage, when timed
  };
  struct Task {
    int stage = -1;
    std::int64_t first = 0;  // parallel: the block; serial: the bounds
    std::int64_t end = 0;
  };

  SweepStage& StageOf(int s) { return *links_[static_cast<std::size_t>(s)].stage; }
  Track& TrackOf(int s) { return tracks_[static_cast<std::size_t>(s)]; }

  std::int64_t Ready(int s) {
    const int input = links_[static_cast<std::size_t>(s)].input;
    return input < 0 ? frames_ : TrackOf(input).finished;
  }

  // No stage runs more than kSweepBlocksAhead blocks ahead of its readers;
  // one that nobody reads, not ahead of the stages reading what it reads
  // (it is in the sweep to share their fetch of the blocks). A stage waits
  // this way only for stages that do not wait for it.
  std::int64_t Limit(int s) {
    const std::vector<int>& readers = TrackOf(s).readers;
    const int input = links_[static_cast<std::size_t>(s)].input;
    std::int64_t limit = frames_;
    for (std::size_t r = 0; r < links_.size(); ++r) {
      const bool bounds = readers.empty() ? links_[r].input == input && static_cast<int>(r) != s
                                          : std::find(readers.begin(), readers.end(), static_cast<int>(r)) != readers.end();
      if (bounds) limit = std::min(limit, tracks_[r].reached + kSweepBlocksAhead * kSweepBlockFrames);
    }
    return limit;
  }

  bool FindTask(Task& task) {
    for (int s = static_cast<int>(links_.size()) - 1; s >= 0; --s) {
      Track& t = TrackOf(s);
      if (t.complete || t.busy) continue;
      const std::int64_t limit = Limit(s);
      if (StageOf(s).Serial()) {
        const std::int64_t ready = Ready(s);
        const std::int64_t bound = std::min(limit, t.reached + kSweepBlockFrames);
        if (t.idle && ready == t.lastReady && bound == t.lastLimit) continue;
        t.busy = true;
        t.lastReady = ready;
        t.lastLimit = bound;
        task = {s, ready, bound};
        return true;
      }
      if (t.next >= blocks_) continue;
      const std::int64_t first = t.next * kSweepBlockFrames;
      const std::int64_t end = std::min(frames_, first + kSweepBlockFrames);
      if (Ready(s) < end || first >= limit || StageOf(s).NeedsOwn(first, end) > t.finished) continue;
      ++t.next;
      task = {s, first, end};
      return true;
    }
    return false;
  }

  ResultCode RunTask(const Task& task, int worker) {
    SweepStage& stage = StageOf(task.stage);
    if (stage.Serial()) return stage.Advance(task.first, task.end);
    return stage.RunBlock(task.first, task.end, worker);
  }

  void Record(const Task& task, ResultCode code) {
    if (code != kDone) failed_ = true;
    Track& t = TrackOf(task.stage);
    if (StageOf(task.stage).Serial()) {
      t.busy = false;
      const std::int64_t reached = t.reached;
      const std::int64_t finished = t.finished;
      Settle(task.stage);
      t.idle = t.reached == reached && t.finished == finished;
    } else {
      t.done[static_cast<std::size_t>(task.first / kSweepBlockFrames)] = 1;
      while (t.doneBlocks < blocks_ && t.done[static_cast<std::size_t>(t.doneBlocks)] != 0) ++t.doneBlocks;
      Settle(task.stage);
    }
    ctx_.ReportProgress(Position());
  }

  // Takes in how far stage s has got, and whether it is complete.
  void Settle(int s) {
    Track& t = TrackOf(s);
    if (StageOf(s).Serial()) {
      t.reached = StageOf(s).Reached();
      t.finished = StageOf(s).Finished();
    } else {
      t.reached = t.finished = std::min(frames_, t.doneBlocks * kSweepBlockFrames);
    }
    if (!t.complete && t.reached >= frames_ && t.finished >= frames_) {
      t.complete = true;
      ++complete_;
    }
  }

  // Progress units done so far, by how far each stage has got.
  double Position() {
    double position = 0.0;
    for (std::size_t s = 0; s < links_.size(); ++s) {
      const double share = frames_ > 0 ? static_cast<double>(tracks_[s].reached) / static_cast<double>(frames_) : 1.0;
      position += links_[s].stage->units * share;
    }
    return position;
  }

  using Clock = std::chrono::steady_clock;

  ConversionContext& ctx_;
  const bool timed_ = ctx_.passTimes != nullptr;
  std::vector<SweepLink> links_;
  const std::int64_t frames_;
  const std::int64_t blocks_;
  std::vector<Track> tracks_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::size_t complete_ = 0;
  int waiting_ = 0;
  int inFlight_ = 0;  // tasks handed out and not yet recorded
  double waited_ = 0.0;  // seconds threads spent waiting, when timed
  bool failed_ = false;
  bool stuck_ = false;
};

}  // namespace

ResultCode Sweep::RunBlockwise() {
  const std::int64_t frames = FrameCount(ctx_);
  CoreBudget* budget = ctx_.cores.get();
  const CoreLoan helpers(frames > kSweepBlockFrames ? budget : nullptr, budget != nullptr ? budget->Cores() - 1 : 0);
  for (const SweepLink& link : links_) link.stage->Prepare(helpers.Count() + 1);
  BlockScheduler scheduler(ctx_, links_, frames);
  RunWithHelpers(helpers.Count(), [&](int worker) { scheduler.Work(worker); });
  if (scheduler.Stuck()) return FailFaultySweep(ctx_);
  if (scheduler.Failed()) return kFailed;
  if (ctx_.passTimes != nullptr) scheduler.AddBusyTimes(*ctx_.passTimes);
  for (const SweepLink& link : links_) {
    if (link.stage->Finish() != kDone) return kFailed;
  }
  return kDone;
}

}  // namespace tarvel
