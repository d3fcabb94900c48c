#include "jobs/worker_runner.h"

#include <system_error>
#include <thread>

namespace tarvel {

void RunWorker(std::atomic<bool>& running, WorkerSlot& slot, Pump& pump,
               std::function<void()> work) {
  running.store(true, std::memory_order_release);
  try {
    slot.Hold(std::thread([&pump, work = std::move(work)] {
      work();
      pump.Wake();
    }));
  } catch (const std::system_error&) {
    running.store(false, std::memory_order_release);
    return;
  }
  while (running.load(std::memory_order_acquire)) pump.RunOnce();
  // The worker has cleared its flag (or Abort has, after waiting for it), so
  // at most its wake call is left; joining makes the pump safe to destroy.
  slot.WaitForEnd();
}

}  // namespace tarvel
