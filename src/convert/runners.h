#pragma once
// The three runners of one file's conversion. Each starts its step on a
// worker thread and keeps `pump` going until the step ends; it returns the
// worker's result. Never start a runner from inside another's pump.

#include <cstdint>
#include <filesystem>

#include "jobs/pump.h"
#include "level/conversion_context.h"
#include "wav/part_file.h"
#include "wav/wave_io.h"

namespace tarvel {

// `cores`: the run's cores, of which the reader may borrow helpers.
ResultCode RunOpenWaveFile(const std::filesystem::path& path, JobState& state, SampleStore& store, Pump& pump,
                           CoreBudget* cores = nullptr);
// `partFiles` (if any) lists the part file while it is written; the chunks
// of `chunksFrom` (if given) besides format and data go into the output.
ResultCode RunSaveWaveFile(const std::filesystem::path& path, JobState& state, SampleStore& store, Pump& pump,
                           PartFileRegistry* partFiles = nullptr, const std::filesystem::path& chunksFrom = {});
// The same for a job the caller filled in (an opened folder, no replacing).
ResultCode RunSaveWaveFile(FileJob job, JobState& state, SampleStore& store, Pump& pump);
ResultCode RunLevelConvert(double targetDb, ConversionContext& context, Pump& pump);

}  // namespace tarvel
