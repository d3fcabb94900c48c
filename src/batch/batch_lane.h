#pragma once
// A batch run's lanes and what one row's conversion on a lane leaves.

#include <filesystem>
#include <functional>
#include <string>

#include "jobs/pump.h"
#include "convert/conversion_lane.h"

namespace tarvel {

// Called on the lane's thread while no worker runs: after a successful read
// (the raw frames hold the input) and after a successful conversion (they
// hold what will be written).
struct LaneHooks {
  std::function<void(int row, SampleStore& store)> afterRead;
  std::function<void(int row, SampleStore& store)> afterConvert;
};

// What one row's conversion left for its cells.
struct RowOutcome {
  int row = -1;
  bool readOk = false;
  bool converted = false;  // the conversion ran to its end (the write may still fail)
  std::string status;      // cell 8
  std::string outputTime;  // cell 4 (after a successful read)
  ConversionLane* lane = nullptr;
};

// How every row of a run is converted.
struct LaneJob {
  double targetDb = 0.0;
  bool dryRun = false;      // read and convert, write nothing
  bool keepChunks = false;  // the input's other chunks go into the output
  LaneHooks hooks;
};

// Read, convert and (unless a dry run) write one file through the runners,
// keeping `pump` going. A failed write leaves no partial output behind
// (the writer only renames a complete file into place), and an older
// output that was not replaced is kept.
RowOutcome ConvertOnLane(ConversionLane& lane, Pump& pump, int row, const std::filesystem::path& input,
                         const std::filesystem::path& output, const LaneJob& job);

}  // namespace tarvel
