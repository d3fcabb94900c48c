/*
 * Keeps worker threads in slots that join them, and splits an abort into raising it and waiting
 * for the workers.
 */
#include "jobs/job_state.h"

namespace tarvel {

WorkerSlot::~WorkerSlot() { WaitForEnd(); }

void WorkerSlot::Hold(std::thread thread) {
  std::lock_guard lock(mutex_);
  // An earlier worker must be joined first: assigning to a joinable std::thread terminates the
  // program.
  if (thread_.joinable()) thread_.join();
  thread_ = std::move(thread);
}

void WorkerSlot::WaitForEnd() {
  std::lock_guard lock(mutex_);
  if (thread_.joinable()) thread_.join();
}

bool WorkerSlot::Holds() const {
  std::lock_guard lock(mutex_);
  return thread_.joinable();
}

void JobState::RaiseAbort() {
  abort.store(true);
  fileJobRunning.store(false);
  conversionRunning.store(false);
}

void JobState::WaitForWorkers() {
  conversionThread.WaitForEnd();
  fileJobThread.WaitForEnd();
}

}  // namespace tarvel
