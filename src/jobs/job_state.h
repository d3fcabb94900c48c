#pragma once
// The record through which the UI thread and one worker thread talk.
//
// Thread contract: flags and the progress percent are atomics; a worker
// clears its running flag last, with release order, so everything it wrote
// before is visible to whoever reads the flag false with acquire order.
// The outcome and the step are atomics too: a worker writes them, the UI
// thread reads them.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "jobs/outcome.h"

namespace tarvel {

// The result of every worker, pass and runner: 0 done, 31 failed.
enum class [[nodiscard]] ResultCode : std::uint8_t { kDone = 0, kFailed = 31 };
inline constexpr ResultCode kDone = ResultCode::kDone;
inline constexpr ResultCode kFailed = ResultCode::kFailed;

// Holds a started worker thread until someone waits for it. Waiting for a
// worker that has ended returns at once; waiting twice, or on an empty slot,
// is harmless. Never wait from the worker itself.
class WorkerSlot {
 public:
  WorkerSlot() = default;
  WorkerSlot(const WorkerSlot&) = delete;
  WorkerSlot& operator=(const WorkerSlot&) = delete;
  ~WorkerSlot();

  void Hold(std::thread thread);
  void WaitForEnd();
  bool Holds() const;

 private:
  mutable std::mutex mutex_;
  std::thread thread_;
};

struct JobState {
  std::atomic<bool> abort{false};
  std::atomic<bool> batchActive{false};
  std::atomic<bool> fileJobRunning{false};
  std::atomic<bool> conversionRunning{false};
  WorkerSlot fileJobThread;
  WorkerSlot conversionThread;
  std::atomic<std::int32_t> progressPercent{0};
  std::atomic<Step> step{Step::Idle};
  // Written by a failing step (and by the conversion: Ok when it starts);
  // read once the step has ended.
  std::atomic<Outcome> outcome{Outcome::Ok};

  bool AbortRequested() const { return abort.load(std::memory_order_relaxed); }

  // What Abort and close do to a running step: raise the abort flag and
  // drop both running flags (the waiting runner returns once its pump comes
  // round), then wait until the worker thread has ended. The window stops
  // its player between the two.
  void RaiseAbort();
  void WaitForWorkers();
  void AbortAndWait() {
    RaiseAbort();
    WaitForWorkers();
  }
};

}  // namespace tarvel
