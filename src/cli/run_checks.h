#pragma once
// What tarvel-batch checks before it scans or converts anything, so that a
// mistake shows at once rather than after hours of work. Each failed check
// names the path as the user gave it and gives kExitUsage.

#include <filesystem>
#include <iosfwd>
#include <optional>

#include "cli/cli_options.h"
#include "filelist/file_row.h"

namespace tarvel::cli {

// The folder a report file goes to.
std::filesystem::path ReportFolder(const std::filesystem::path& report);

// The input folder exists, and input and output folder differ and do not
// lie one inside the other, however they are spelled. Sets the list's
// folders (absolute, clean).
std::optional<int> CheckFolders(const CliOptions& options, FileList& list, std::ostream& err);

// --report can be made: its folder exists and may be written, and an
// existing report may be replaced. The temporary folder (--temp-dir, or
// the system's) exists and may be written; it is put in `tempBase`.
std::optional<int> CheckWritablePaths(const CliOptions& options, std::filesystem::path& tempBase, std::ostream& err);

// The output folder is a folder: one that exists, or (unless a dry run)
// one made now, as the run would make it for its first row. A file, or a
// path where no folder can be made, is refused before any work.
std::optional<int> MakeOutputFolder(const CliOptions& options, const FileList& list, std::ostream& err);

}  // namespace tarvel::cli
