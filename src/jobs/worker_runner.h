#pragma once
// The mechanism behind every runner: start one step on a worker thread,
// keep the caller's pump going until the worker clears its running flag,
// then empty the thread slot and return the worker's result code.

#include <atomic>
#include <functional>

#include "jobs/job_state.h"
#include "jobs/pump.h"

namespace tarvel {

// `work` must clear `running` as its very last act (release order).
// If the thread cannot be started the wait is skipped, `running` is
// cleared, and the caller sees whatever result its job record held.
void RunWorker(std::atomic<bool>& running, WorkerSlot& slot, Pump& pump,
               std::function<void()> work);

}  // namespace tarvel
