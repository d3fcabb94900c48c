#pragma once
// One conversion lane: the job state, store and conversion context that
// carry one file at a time through read, convert and write. The window has
// one; `tarvel-batch --jobs N` has N, each with its own temporary folder,
// sharing the run's cores.

#include <memory>

#include "jobs/core_budget.h"
#include "jobs/job_state.h"
#include "jobs/machine_limits.h"
#include "level/conversion_context.h"
#include "wav/part_file.h"
#include "wav/sample_store.h"

namespace tarvel {

struct ConversionLane {
  // `cores`: the run's core budget, shared by its lanes; without one the
  // lane has every core this process may use to itself.
  explicit ConversionLane(StoreSettings settings = {}, std::shared_ptr<CoreBudget> cores = nullptr)
      : store(std::move(settings)) {
    context.cores = cores != nullptr ? std::move(cores) : std::make_shared<CoreBudget>(UsableCores());
  }
  ConversionLane(const ConversionLane&) = delete;
  ConversionLane& operator=(const ConversionLane&) = delete;

  JobState state;
  SampleStore store;
  ConversionResult result;
  ConversionContext context{state, store, result};
  PartFileRegistry* partFiles = nullptr;  // where the writer lists its part file, if anywhere
};

}  // namespace tarvel
