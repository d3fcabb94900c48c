#pragma once
// tarvel-batch: scan a folder tree, convert every row with the window's
// rules, print the rows and a summary, write a report.

namespace tarvel::cli {

// Returns the exit status: 0 when every row is "OK" or skipped, 1 when a
// row failed or the run was aborted or declined, 2 for usage errors and
// rejected settings.
int RunBatchCli(int argc, char** argv);

}  // namespace tarvel::cli
