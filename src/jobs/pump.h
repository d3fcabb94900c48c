#pragma once
// What a runner does while its worker runs: the caller's own event loop.
// The window's pump dispatches UI events; a terminal's pump waits and
// redraws progress. Nothing spins: RunOnce blocks until there is something
// to do or Wake() is called.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace tarvel {

class Pump {
 public:
  virtual ~Pump() = default;
  // One round: handle what is pending, or block until something arrives.
  virtual void RunOnce() = 0;
  // From any thread; a wake that comes before RunOnce blocks is not lost.
  virtual void Wake() = 0;
};

// A pump without a window: sleeps until woken, and calls onTick (if any)
// each time a tick interval passes without a wake.
class WaitPump final : public Pump {
 public:
  WaitPump() = default;
  WaitPump(std::chrono::milliseconds tick, std::function<void()> onTick);

  void RunOnce() override;
  void Wake() override;

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  bool wakePending_ = false;
  std::chrono::milliseconds tick_{0};
  std::function<void()> onTick_;
};

}  // namespace tarvel
