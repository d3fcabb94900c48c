#include "cli/batch_cli.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "batch/batch_run.h"
#include "batch/batch_texts.h"
#include "cli/cli_options.h"
#include "cli/interrupt.h"
#include "cli/loudness.h"
#include "cli/row_table.h"
#include "cli/run_checks.h"
#include "cli/temp_folders.h"
#include "cli/terminal_host.h"
#include "cli/terminal_text.h"
#include "filelist/folder_scan.h"
#include "wav/memory_limit.h"

namespace tarvel::cli {
namespace {
namespace fs = std::filesystem;

// Loudness and true peak of what the store's raw frames hold now.
void MeasureInto(SampleStore& store, std::string& lufs, std::string& truePeak) {
  if (const auto figures = MeasureLoudness(store)) {
    lufs = LoudnessText(figures->lufs);
    truePeak = LoudnessText(figures->truePeakDb);
  }
}

LaneHooks LoudnessHooks(std::vector<LoudnessCells>& cells) {
  LaneHooks hooks;
  hooks.afterRead = [&cells](int row, SampleStore& store) {
    MeasureInto(store, cells[row].inputLufs, cells[row].inputTruePeak);
  };
  hooks.afterConvert = [&cells](int row, SampleStore& store) {
    MeasureInto(store, cells[row].outputLufs, cells[row].outputTruePeak);
  };
  return hooks;
}

void PrintSummary(std::ostream& out, const RunCounts& counts, BatchOutcome outcome, const CliOptions& options,
                  const fs::path& output) {
  out << counts.rows << " files: " << counts.ok << " OK, " << counts.skipped << " skipped, " << counts.failed
      << " failed";
  if (counts.untouched > 0) out << ", " << counts.untouched << " not converted";
  if (counts.unread > 0) out << ", " << counts.unread << (counts.unread == 1 ? " path" : " paths") << " not read";
  if (outcome == BatchOutcome::Aborted) out << " (aborted)";
  if (options.dryRun) {
    out << "; dry run, nothing written\n";
  } else {
    out << "; outputs in " << TerminalText(output.string()) << '\n';
  }
}

BatchOptions MakeBatchOptions(const CliOptions& options, std::vector<LoudnessCells>& loudness) {
  BatchOptions batch;
  batch.overwrite = options.overwrite;
  batch.dryRun = options.dryRun;
  batch.conversion.limiterOn = options.limiter;
  batch.conversion.autoRecover = options.repair;
  batch.conversion.tone = options.tone;
  if (options.loudness) batch.hooks = LoudnessHooks(loudness);
  return batch;
}

// Converts the scanned list, prints the rows and the summary, writes the
// report; returns the exit status.
int ConvertList(const CliOptions& options, FileList& list, const fs::path& tempBase, int unread) {
  InterruptWatch::Hold();
  RemoveLeftoverTempFolders(tempBase);
  if (!options.report.empty()) PartFile::RemoveLeftovers(ReportFolder(options.report));
  PartFileRegistry partFiles;
  Lanes lanes;
  const std::uint64_t budget = options.memoryLimit.value_or(DefaultMemoryBudget()) / options.jobs;
  if (!lanes.Make(tempBase, options.jobs, budget, partFiles, std::cerr)) return kExitUsage;
  InterruptWatch watch(lanes.Files(), lanes.Folders(), partFiles);

  const bool stderrTty = ::isatty(STDERR_FILENO) != 0;
  TerminalHost host({options.yes, stderrTty && !options.quiet, stderrTty && ::isatty(STDIN_FILENO) != 0},
                    watch.Count(), std::cerr);
  BatchRun run(list, host, lanes.Raw());
  host.Attach(&list, lanes.Raw(), [&run] { run.RequestAbort(); });

  std::vector<LoudnessCells> loudness(static_cast<std::size_t>(list.RowCount()));
  NumericSettings texts{options.target, options.limit};
  const BatchOutcome outcome = run.Run(texts, MakeBatchOptions(options, loudness));
  host.ClearProgress();
  if (outcome == BatchOutcome::ChecksFailed) return kExitUsage;
  if (outcome == BatchOutcome::Cancelled) {
    std::cerr << "nothing converted\n";
    return kExitFailed;
  }

  for (int i = 0; i < list.RowCount(); ++i) {
    if (list.rows[i].cells[kColResult] != kOkText) loudness[i].outputLufs = loudness[i].outputTruePeak = "";
  }
  const std::vector<LoudnessCells>* extra = options.loudness ? &loudness : nullptr;
  if (!options.quiet) PrintTable(std::cout, list, extra);
  RunCounts counts = CountResults(list);
  counts.unread = unread;
  PrintSummary(std::cout, counts, outcome, options, list.outputFolder);

  const bool anyFault = counts.failed > 0 || counts.untouched > 0 || counts.unread > 0;
  int status = anyFault || outcome == BatchOutcome::Aborted ? kExitFailed : kExitOk;
  if (!options.report.empty()) {
    std::string error;
    if (!WriteReport(options.report, list, extra, partFiles, error)) {
      std::cerr << TerminalText(error) << '\n';
      status = kExitFailed;
    }
  }
  return status;
}

}  // namespace

int RunBatchCli(int argc, char** argv) {
  CliOptions options;
  if (const auto code = ParseCliOptions(argc, argv, options, std::cout, std::cerr)) return *code;
  if (!options.memoryLimit) {
    bool bad = false;
    options.memoryLimit = MemoryLimitFromEnvironment(&bad);
    if (bad) {
      std::cerr << kMemoryLimitVariable << ": expected a number of bytes (or K, M, G: powers of 1024) from 0 to 1 "
                << "PiB, got \"" << TerminalText(std::getenv(kMemoryLimitVariable)) << "\"\n";
      return kExitUsage;
    }
  }
  FileList list;
  if (const auto code = CheckFolders(options, list, std::cerr)) return *code;
  fs::path tempBase;
  if (const auto code = CheckWritablePaths(options, tempBase, std::cerr)) return *code;

  std::vector<ScanSkip> skipped;
  ScanFolder(list, list.inputFolder, "*.wav", &skipped);
  for (const ScanSkip& skip : skipped) {
    std::cerr << "warning: not read: " << TerminalText(skip.path.string()) << ": " << skip.error.message() << '\n';
  }
  RefreshOutputTimes(list);
  return ConvertList(options, list, tempBase, static_cast<int>(skipped.size()));
}

}  // namespace tarvel::cli
