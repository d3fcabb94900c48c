#pragma once
// One conversion lane: the job state, store and conversion context that
// carry one file at a time through read, convert and write. The window has
// one; `tarvel-batch --jobs N` has N, each with its own temporary folder.

#include "jobs/job_state.h"
#include "level/conversion_context.h"
#include "wav/part_file.h"
#include "wav/sample_store.h"

namespace tarvel {

struct ConversionLane {
  explicit ConversionLane(StoreSettings settings = {}) : store(std::move(settings)) {}
  ConversionLane(const ConversionLane&) = delete;
  ConversionLane& operator=(const ConversionLane&) = delete;

  JobState state;
  SampleStore store;
  ConversionResult result;
  ConversionContext context{state, store, result};
  PartFileRegistry* partFiles = nullptr;  // where the writer lists its part file, if anywhere
};

}  // namespace tarvel
