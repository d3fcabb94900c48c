#pragma once
// The report of a run, for scripts. JSON: one object {"version",
// "settings", "rows", "summary"}; each row has the column keys with the
// cell texts exactly as the window shows them (names as they are, but
// bytes that are not UTF-8 as "\xff"), its status word (result_status.h),
// and the numbers as JSON numbers (null when absent). CSV: the column keys
// and "status", a header line, one line per row, UTF-8; names that begin
// with "=", "+", "-", "@", a tab or a carriage return get a leading "'", so
// that a spreadsheet takes no formula from them.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/row_table.h"
#include "filelist/file_row.h"
#include "wav/part_file.h"

namespace tarvel::cli {

// Every setting that shaped the run.
struct ReportSettings {
  std::string inputDir, outputDir;
  double targetDb = 0.0;      // after the checks rewrote it
  double limitPercent = 0.0;  // likewise
  bool limiter = false, tone = true, repair = true, overwrite = false, yes = false;
  bool dryRun = false, loudness = false, keepChunks = false;
  int jobs = 1;
  std::uint64_t memoryLimitBytes = 0;  // for all jobs together
  std::string tempDir;
  std::string filesFrom;  // empty: the folder was scanned
  int shardIndex = 1, shardCount = 1;
};

struct RunCounts {
  int rows = 0, ok = 0, skipped = 0, failed = 0, untouched = 0;
  int aborted = 0;  // under way when the run was stopped
  int unread = 0;   // folders and entries the scan could not read (not rows)
  int refused = 0;  // --files-from lines that were refused (not rows)
};
RunCounts CountResults(const FileList& list);

struct RunEnd {
  RunCounts counts;
  bool aborted = false;
  double wallSeconds = 0.0;
};

// `loudness` is null without --loudness.
std::string JsonReport(const FileList& list, const std::vector<LoudnessCells>* loudness,
                       const ReportSettings& settings, const RunEnd& end);
std::string CsvReport(const FileList& list, const std::vector<LoudnessCells>* loudness);

// Writes `text` to a part file of this writer's own beside `path` (listed
// in `partFiles`) and renames it into place.
bool WriteReportFile(const std::filesystem::path& path, const std::string& text, PartFileRegistry& partFiles);

}  // namespace tarvel::cli
