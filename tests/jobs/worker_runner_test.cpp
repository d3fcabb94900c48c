#include "jobs/worker_runner.h"
#include "support/outcome_print.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace tarvel {
namespace {

using namespace std::chrono_literals;

// A pump that counts its rounds and can run a callback in one of them, the
// way a window dispatches an Abort click from inside the runner's loop.
class CountingPump final : public Pump {
 public:
  void RunOnce() override {
    ++rounds;
    if (onRound) onRound(rounds);
    inner.RunOnce();
  }
  void Wake() override { inner.Wake(); }

  int rounds = 0;
  std::function<void(int)> onRound;
  WaitPump inner{5ms, [] {}};
};

TEST(WorkerRunner, FailingWorkerReturnsItsCodeAndMessage) {
  JobState state;
  CountingPump pump;
  ResultCode result = kDone;
  RunWorker(state.fileJobRunning, state.fileJobThread, pump, [&] {
    result = kFailed;
    state.outcome.store(Outcome::BadPath);
    state.fileJobRunning.store(false, std::memory_order_release);
  });
  EXPECT_EQ(result, kFailed);
  EXPECT_EQ(state.outcome.load(), Outcome::BadPath);
  EXPECT_FALSE(state.fileJobRunning.load());
  EXPECT_FALSE(state.fileJobThread.Holds());
  EXPECT_LE(pump.rounds, 3);
}

// A pump without a tick: it returns only when woken, and says when the
// runner has come to wait in it.
class BlockingPump final : public Pump {
 public:
  std::atomic<bool> entered{false};
  void RunOnce() override {
    entered = true;
    inner_.RunOnce();
  }
  void Wake() override { inner_.Wake(); }

 private:
  WaitPump inner_;
};

TEST(WorkerRunner, WorkerEndWakesABlockingPumpAtOnce) {
  JobState state;
  BlockingPump pump;
  std::atomic<bool> ran{false};
  // Without the wake the runner would wait for ever: after a minute the
  // guard wakes it, and the test fails instead of hanging.
  std::promise<void> returned;
  std::atomic<bool> stuck{false};
  std::thread guard([&, done = returned.get_future()] {
    if (done.wait_for(60s) == std::future_status::timeout) {
      stuck = true;
      pump.Wake();
    }
  });
  RunWorker(state.conversionRunning, state.conversionThread, pump, [&] {
    while (!pump.entered) std::this_thread::yield();  // the runner waits before the worker ends
    ran = true;
    state.conversionRunning.store(false, std::memory_order_release);
  });
  returned.set_value();
  guard.join();
  EXPECT_TRUE(ran);
  EXPECT_FALSE(stuck) << "the worker's end did not wake the pump";
}

TEST(WorkerRunner, AbortFromInsideThePumpWaitsForTheWorker) {
  JobState state;
  CountingPump pump;
  std::atomic<bool> workerEnded{false};
  pump.onRound = [&](int round) {
    if (round == 2) {
      state.AbortAndWait();
      EXPECT_TRUE(workerEnded.load());  // the slot's wait returned only after the end
    }
  };
  RunWorker(state.conversionRunning, state.conversionThread, pump, [&] {
    while (!state.AbortRequested()) std::this_thread::sleep_for(1ms);
    state.outcome.store(Outcome::Aborted);
    workerEnded = true;
    state.conversionRunning.store(false, std::memory_order_release);
  });
  EXPECT_EQ(state.outcome.load(), Outcome::Aborted);
  EXPECT_FALSE(state.conversionThread.Holds());
}

TEST(WorkerSlot, WaitingOnAnEndedOrEmptySlotReturnsAtOnce) {
  WorkerSlot slot;
  slot.WaitForEnd();
  std::promise<void> ending;
  std::future<void> ended = ending.get_future();
  slot.Hold(std::thread([&ending] { ending.set_value_at_thread_exit(); }));
  ended.wait();
  slot.WaitForEnd();
  slot.WaitForEnd();
  EXPECT_FALSE(slot.Holds());
}

TEST(WaitPump, TicksWhileNothingWakesIt) {
  int ticks = 0;
  WaitPump pump(1ms, [&] { ++ticks; });
  pump.RunOnce();
  EXPECT_EQ(ticks, 1);
  pump.Wake();
  pump.RunOnce();  // consumes the wake, no tick
  EXPECT_EQ(ticks, 1);
}

}  // namespace
}  // namespace tarvel
