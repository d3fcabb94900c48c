/*
 * Blocks the calling thread until another wakes it, running a callback after each quiet tick.
 */
#include "jobs/pump.h"

namespace tarvel {

WaitPump::WaitPump(std::chrono::milliseconds tick, std::function<void()> onTick)
    : tick_(tick), onTick_(std::move(onTick)) {}

void WaitPump::RunOnce() {
  std::unique_lock lock(mutex_);
  if (onTick_ && tick_.count() > 0) {
    if (!woken_.wait_for(lock, tick_, [this] { return wakePending_; })) {
      // Released first, so onTick_ may itself call Wake() without deadlock.
      lock.unlock();
      onTick_();
      return;
    }
  } else {
    woken_.wait(lock, [this] { return wakePending_; });
  }
  // Several wakes before this point count as one.
  wakePending_ = false;
}

void WaitPump::Wake() {
  {
    std::lock_guard lock(mutex_);
    wakePending_ = true;
  }
  woken_.notify_all();
}

}  // namespace tarvel
