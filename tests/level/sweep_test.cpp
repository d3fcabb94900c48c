#include "level/sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "jobs/core_budget.h"
#include "store_fixture.h"
#include "support/outcome_print.h"

namespace tarvel {
namespace {
using testing::Backing;
using testing::StoreFixture;

// How far a stage has finished, for the stages that read it.
class Tracked : public SweepStage {
 public:
  using SweepStage::SweepStage;
  virtual std::int64_t Done() const = 0;
};

// A serial stage: takes whatever its input has finished, up to the limit,
// and records what each call saw. Two calls at once would be a fault.
class FakeSerial final : public Tracked {
 public:
  FakeSerial(const Tracked* input, std::int64_t frames)
      : Tracked(Kind::Serial, {}, "serial"), input_(input), frames_(frames) {}

  ResultCode Advance(std::int64_t ready, std::int64_t limit) override {
    if (inside_.exchange(true)) overlapped = true;
    const std::int64_t available = input_ != nullptr ? input_->Done() : frames_;
    if (ready > available) readAhead = true;  // told it may read what is not finished
    const std::int64_t to = std::min(ready, limit);
    if (to > reached_) {
      ++calls;
      reached_.store(to);
    }
    inside_.store(false);
    return kDone;
  }
  std::int64_t Reached() const override { return reached_.load(); }
  std::int64_t Done() const override { return reached_.load(); }

  bool overlapped = false;
  bool readAhead = false;
  int calls = 0;

 private:
  const Tracked* input_;
  const std::int64_t frames_;
  std::atomic<bool> inside_{false};
  std::atomic<std::int64_t> reached_{0};
};

// A parallel stage: records each block, the thread it ran on, and whether
// its input had finished the block; `onBlock` may act on the way.
class FakeParallel final : public Tracked {
 public:
  FakeParallel(const Tracked* input, std::int64_t frames)
      : Tracked(Kind::Parallel, {}, "parallel"), input_(input), frames_(frames),
        runs_(static_cast<std::size_t>((frames + kSweepBlockFrames - 1) / kSweepBlockFrames)) {}

  void Prepare(int workers) override { this->workers = workers; }
  ResultCode RunBlock(std::int64_t first, std::int64_t end, int worker) override {
    if (input_ != nullptr && input_->Done() < end) readAhead = true;
    if (worker < 0 || worker >= workers) badWorker = true;
    ++runs_[static_cast<std::size_t>(first / kSweepBlockFrames)];
    if (onBlock) onBlock(first);
    std::lock_guard lock(mutex_);
    finishedBlocks_.push_back(first);
    std::sort(finishedBlocks_.begin(), finishedBlocks_.end());
    while (done_ < frames_ && std::binary_search(finishedBlocks_.begin(), finishedBlocks_.end(), done_)) {
      done_ = std::min(frames_, done_ + kSweepBlockFrames);
    }
    (void)end;
    return kDone;
  }
  ResultCode Finish() override {
    finished = true;
    return kDone;
  }
  std::int64_t Done() const override {
    std::lock_guard lock(mutex_);
    return done_;
  }
  // How often each block ran.
  std::vector<int> Runs() const {
    std::vector<int> runs;
    for (const auto& r : runs_) runs.push_back(r.load());
    return runs;
  }

  std::function<void(std::int64_t first)> onBlock;
  int workers = 0;
  bool readAhead = false;
  bool badWorker = false;
  bool finished = false;

 private:
  const Tracked* input_;
  const std::int64_t frames_;
  std::vector<std::atomic<int>> runs_;
  mutable std::mutex mutex_;
  std::vector<std::int64_t> finishedBlocks_;
  std::int64_t done_ = 0;
};

// A sweep over `frames` in memory, with four cores to share.
struct SweepFixture {
  explicit SweepFixture(std::int64_t frames) : fx(2, frames, Backing::Memory) {
    fx.ctx.cores = std::make_shared<CoreBudget>(4);
    fx.ctx.totalUnits = 1e9;
  }
  StoreFixture fx;
};

constexpr std::int64_t kFrames = 9 * kSweepBlockFrames + 1234;

// Serial, then parallel, then serial again, each reading the one before:
// no stage reads what its input has not finished, a serial stage runs on
// one thread at a time, every block runs once, on any thread.
TEST(SweepScheduler, StagesReadOnlyWhatTheirInputHasFinished) {
  SweepFixture s(kFrames);
  FakeSerial first(nullptr, kFrames);
  FakeParallel middle(&first, kFrames);
  FakeSerial last(&middle, kFrames);
  first.units = middle.units = last.units = 1.0;
  Sweep sweep(s.fx.ctx);
  sweep.Add(first);
  sweep.Add(middle, &first);
  sweep.Add(last, &middle);
  ASSERT_EQ(sweep.Run(), kDone) << s.fx.state.outcome.load();

  EXPECT_EQ(middle.Runs(), std::vector<int>(10, 1));
  EXPECT_TRUE(middle.finished);
  EXPECT_EQ(middle.workers, 4);  // three helpers besides the caller
  EXPECT_FALSE(middle.badWorker);
  for (const FakeSerial* serial : {&first, &last}) {
    EXPECT_EQ(serial->Reached(), kFrames);
    EXPECT_FALSE(serial->overlapped);
    EXPECT_FALSE(serial->readAhead);
    EXPECT_GE(serial->calls, 1);
  }
  EXPECT_FALSE(middle.readAhead);
  EXPECT_EQ(s.fx.ctx.unitsDone, 3.0);
  EXPECT_EQ(s.fx.ctx.cores->Borrow(4), 4);  // the helpers were given back
}

// Stages that read the file as the sweep found it start at once, side by
// side, and each block of each runs exactly once.
TEST(SweepScheduler, IndependentStagesShareTheBlocks) {
  SweepFixture s(kFrames);
  FakeParallel a(nullptr, kFrames), b(nullptr, kFrames);
  FakeSerial c(nullptr, kFrames);
  Sweep sweep(s.fx.ctx);
  sweep.Add(a);
  sweep.Add(b);
  sweep.Add(c);
  ASSERT_EQ(sweep.Run(), kDone);
  EXPECT_EQ(a.Runs(), std::vector<int>(10, 1));
  EXPECT_EQ(b.Runs(), std::vector<int>(10, 1));
  EXPECT_EQ(c.Reached(), kFrames);
}

// The abort flag raised while block 3 runs: the sweep fails with the
// outcome Aborted, no stage finishes, the progress is not counted, and no
// block starts after the threads have seen the flag.
TEST(SweepScheduler, AbortMidSweepStopsEveryThread) {
  SweepFixture s(kFrames);
  FakeSerial source(nullptr, kFrames);
  FakeParallel reader(&source, kFrames);
  reader.units = 1.0;
  std::atomic<int> afterAbort{0};
  reader.onBlock = [&](std::int64_t first) {
    if (s.fx.state.AbortRequested()) ++afterAbort;
    if (first == 3 * kSweepBlockFrames) s.fx.state.abort.store(true);
  };
  Sweep sweep(s.fx.ctx);
  sweep.Add(source);
  sweep.Add(reader, &source);
  EXPECT_EQ(sweep.Run(), kFailed);
  EXPECT_EQ(s.fx.state.outcome.load(), Outcome::Aborted);
  EXPECT_FALSE(reader.finished);
  EXPECT_EQ(s.fx.ctx.unitsDone, 0.0);
  // Blocks already handed out when the flag rose may still run: at most one
  // per thread.
  EXPECT_LE(afterAbort.load(), 4);
  const std::vector<int> runs = reader.Runs();
  EXPECT_LT(std::count(runs.begin(), runs.end(), 1), 10);
}

// A stage whose input was never added would read everything at once: the
// debug build stops there, a release build fails the sweep.
TEST(SweepScheduler, AnInputNotInTheSweepFailsIt) {
  SweepFixture s(kFrames);
  FakeSerial stray(nullptr, kFrames);
  FakeParallel reader(&stray, kFrames);
  ResultCode code = kDone;
  EXPECT_DEBUG_DEATH(
      {
        Sweep sweep(s.fx.ctx);
        sweep.Add(reader, &stray);
        code = sweep.Run();
      },
      "");
#ifdef NDEBUG
  EXPECT_EQ(code, kFailed);
  EXPECT_EQ(s.fx.state.outcome.load(), Outcome::Memory5);
  EXPECT_EQ(reader.Runs(), std::vector<int>(10, 0));
#endif
  static_cast<void>(code);
}

// A serial stage that never gets anywhere would leave every thread
// waiting: the debug build stops, a release build fails the sweep.
TEST(SweepScheduler, AStageThatNeverAdvancesFailsTheSweep) {
  class Stuck final : public SweepStage {
   public:
    Stuck() : SweepStage(Kind::Serial, {}, "stuck") {}
    ResultCode Advance(std::int64_t, std::int64_t) override { return kDone; }
  };
  SweepFixture s(kFrames);
  Stuck stuck;
  ResultCode code = kDone;
  EXPECT_DEBUG_DEATH(
      {
        Sweep sweep(s.fx.ctx);
        sweep.Add(stuck);
        code = sweep.Run();
      },
      "");
#ifdef NDEBUG
  EXPECT_EQ(code, kFailed);
  EXPECT_EQ(s.fx.state.outcome.load(), Outcome::Memory5);
#endif
  static_cast<void>(code);
}

}  // namespace
}  // namespace tarvel
