#pragma once
// A batch run's lanes and what one row's conversion on a lane leaves.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "batch/input_tree.h"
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
  std::string status;      // the result cell
  std::string outputTime;  // the output-time cell (after a successful read)
  ConversionLane* lane = nullptr;
  // Set when the output was not written because its folder had come to
  // lie in the input tree: where it lies.
  std::optional<std::filesystem::path> refusedFolder;
  // The store ran out of temporary space or memory: with other lanes
  // holding some, the row may well convert once they are done.
  bool shortOfRoom = false;
};

// How every row of a run is converted.
struct LaneJob {
  double targetDb = 0.0;
  bool dryRun = false;      // read and convert, write nothing
  bool keepChunks = false;  // the input's other chunks go into the output
  LaneHooks hooks;
  bool overwrite = false;              // false: an output that appears meanwhile is kept
  const InputTree* inputs = nullptr;   // not for a dry run
  std::filesystem::path outputRoot;    // the outputs are below it
};

// Read, convert and (unless a dry run) write one file through the runners,
// keeping `pump` going. A failed write leaves no partial output behind
// (the writer only renames a complete file into place), and an older
// output that was not replaced is kept. The output's folder is opened and
// checked against the input tree again right before the write, and the
// file written through that handle: whatever happened to the folder since
// the row was prepared, the output never lands among the inputs. An output
// that appeared meanwhile without overwrite settles the row as a skip. The
// store's temporary files go when the row is done, so a lane holds
// temporary space only while it works.
RowOutcome ConvertOnLane(ConversionLane& lane, Pump& pump, int row, const std::filesystem::path& input,
                         const std::filesystem::path& output, const LaneJob& job);

}  // namespace tarvel
