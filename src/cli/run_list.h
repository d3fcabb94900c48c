#pragma once
// The rows a tarvel-batch run converts: every WAV file below the input
// folder, or the files --files-from names, in the list's order; then the
// share of them that --shard picks.

#include <iosfwd>
#include <optional>

#include "cli/cli_options.h"
#include "filelist/file_row.h"

namespace tarvel::cli {

struct ListProblems {
  int unread = 0;   // folders and entries the scan could not read
  int refused = 0;  // --files-from lines that leave the input folder, or name a folder
};

// Fills the rows of `list` (whose folders are set) and refreshes their
// output times. What could not be read or was refused is named on `err`
// and counted in `problems`. Returns an exit status when the --files-from
// list itself cannot be read.
std::optional<int> BuildList(const CliOptions& options, FileList& list, ListProblems& problems, std::ostream& err);

// Keeps the rows at positions shard.index - 1, shard.index - 1 + shard.count, ...
void KeepShard(FileList& list, Shard shard);

}  // namespace tarvel::cli
