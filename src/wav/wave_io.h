#pragma once
// The reader and the writer workers. Both run on a worker thread, write
// their failure into the outcome, and clear the file-job
// running flag as their very last act.

#include <cstdint>
#include <filesystem>

#include "jobs/core_budget.h"
#include "jobs/job_state.h"
#include "wav/output_folder.h"
#include "wav/part_file.h"
#include "wav/sample_store.h"

namespace tarvel {

struct FileJob {
  std::filesystem::path path;
  ResultCode result = kFailed;
  PartFileRegistry* partFiles = nullptr;  // the writer lists its part file there
  // The writer: the input whose other chunks (LIST, bext, ...) go into the
  // output, after "fmt " and around "data" as they stood there; empty for
  // none, the canonical file.
  std::filesystem::path chunksFrom = {};
  // Cores the job may borrow for helper threads (none: it runs alone).
  CoreBudget* cores = nullptr;
  // The writer: the folder of `path`, opened and checked by the caller, to
  // write into instead of whatever the path leads to by then.
  const OutputFolder* folder = nullptr;
  // The writer: false keeps an output that appeared while this one was
  // written (another run's), with the skip text of an existing output.
  bool replace = true;
};

// Reads a 16-bit 44.1 kHz PCM WAV file (1 or 2 channels) into the store.
// kDone: the store holds it. kFailed: the outcome says why; store released.
ResultCode OpenWaveFile(FileJob& job, JobState& state, SampleStore& store);

// Writes the raw frames with the 46-byte header (and the chunks of
// job.chunksFrom) into a temporary file beside the output and renames it
// into place when complete and flushed. The store is released whatever the
// outcome; on failure no file is left under the temporary name.
ResultCode SaveWaveFile(FileJob& job, JobState& state, SampleStore& store);

}  // namespace tarvel
