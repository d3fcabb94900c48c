#pragma once
// The record through which the UI thread and one worker thread talk.
//
// Thread contract: flags and the progress percent are atomics; a worker
// clears its running flag last, with release order, so everything it wrote
// before is visible to whoever reads the flag false with acquire order.
// Texts sit behind a mutex because a shared std::string is a data race.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace tarvel {

// Result codes of every worker, pass and runner.
inline constexpr int kDone = 0;
inline constexpr int kFailed = 31;

// Status text a pass leaves when it sees the abort flag.
inline constexpr const char* kAbortedText = "強制中断";

// A UTF-8 text written by one thread and read by another.
class SharedText {
 public:
  void Set(std::string text);
  std::string Get() const;

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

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
  SharedText activity;
  SharedText status;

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
