#include "cli/batch_cli.h"

#include <unistd.h>

#include <iostream>
#include <memory>

#include "batch/batch_run.h"
#include "batch/batch_texts.h"
#include "cli/cli_options.h"
#include "cli/interrupt.h"
#include "cli/loudness.h"
#include "cli/row_table.h"
#include "cli/terminal_host.h"
#include "filelist/folder_relation.h"
#include "filelist/folder_scan.h"

namespace tarvel::cli {
namespace {
namespace fs = std::filesystem;

struct Lanes {
  std::vector<std::unique_ptr<ConversionLane>> owned;
  std::vector<fs::path> folders;

  std::vector<ConversionLane*> Raw() const {
    std::vector<ConversionLane*> raw;
    for (const auto& lane : owned) raw.push_back(lane.get());
    return raw;
  }
  ~Lanes() {
    owned.clear();
    for (const auto& folder : folders) {
      DeleteTempFiles(folder);
      std::error_code ec;
      fs::remove(folder, ec);  // only when empty: never someone else's files
    }
  }
};

bool MakeLanes(const CliOptions& options, Lanes& lanes, std::ostream& err) {
  std::error_code ec;
  const fs::path base = options.tempDir.empty() ? fs::temp_directory_path(ec) : options.tempDir;
  if (ec || !fs::is_directory(base, ec)) {
    err << "temporary folder not found: " << base.string() << '\n';
    return false;
  }
  const std::uint64_t budget = options.memoryLimit.value_or(DefaultMemoryBudget()) / options.jobs;
  for (int k = 0; k < options.jobs; ++k) {
    const fs::path folder = base / ("tarvel-batch-" + std::to_string(::getpid()) + "-" + std::to_string(k));
    if (!fs::create_directory(folder, ec)) {
      err << "cannot create the temporary folder " << folder.string() << '\n';
      return false;
    }
    lanes.folders.push_back(folder);
    lanes.owned.push_back(std::make_unique<ConversionLane>(StoreSettings{folder, budget}));
  }
  return true;
}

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
  if (outcome == BatchOutcome::Aborted) out << " (aborted)";
  if (options.dryRun) {
    out << "; dry run, nothing written\n";
  } else {
    out << "; outputs in " << output.string() << '\n';
  }
}

}  // namespace

int RunBatchCli(int argc, char** argv) {
  CliOptions options;
  if (const auto code = ParseCliOptions(argc, argv, options, std::cout, std::cerr)) return *code;

  std::error_code ec;
  if (!fs::is_directory(options.input, ec)) {
    std::cerr << "input folder not found: " << options.input.string() << '\n';
    return kExitUsage;
  }
  FileList list;
  list.inputFolder = CleanFolder(options.input);
  list.outputFolder = CleanFolder(options.output);
  if (SameFolder(list.inputFolder, list.outputFolder)) {
    std::cerr << kSameOutputFolderMessage << '\n';
    return kExitUsage;
  }
  if (NestedFolders(list.inputFolder, list.outputFolder)) {
    std::cerr << kSameOutputFolderMessage << '\n'
              << "(the output folder must not be inside the input folder, nor the other way round)\n";
    return kExitUsage;
  }
  ScanFolder(list, list.inputFolder, "*.wav");
  RefreshOutputTimes(list);

  HoldInterrupts();
  Lanes lanes;
  if (!MakeLanes(options, lanes, std::cerr)) return kExitUsage;
  const std::atomic<int>& interrupted = InstallInterruptHandler(lanes.folders);

  const bool stderrTty = ::isatty(STDERR_FILENO) != 0;
  TerminalHost host({options.yes, stderrTty && !options.quiet, stderrTty && ::isatty(STDIN_FILENO) != 0},
                    interrupted, std::cerr);
  BatchRun run(list, host, lanes.Raw());
  host.Attach(&list, lanes.Raw(), [&run] { run.RequestAbort(); });

  std::vector<LoudnessCells> loudness(static_cast<std::size_t>(list.RowCount()));
  BatchOptions batch;
  batch.overwrite = options.overwrite;
  batch.dryRun = options.dryRun;
  batch.conversion.limiterOn = options.limiter;
  batch.conversion.autoRecover = options.repair;
  batch.conversion.tone = options.tone;
  if (options.loudness) batch.hooks = LoudnessHooks(loudness);

  NumericSettings texts{options.target, options.limit};
  const BatchOutcome outcome = run.Run(texts, batch);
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
  const RunCounts counts = CountResults(list);
  PrintSummary(std::cout, counts, outcome, options, list.outputFolder);

  int status = (counts.failed > 0 || counts.untouched > 0 || outcome == BatchOutcome::Aborted) ? kExitFailed : kExitOk;
  if (!options.report.empty()) {
    std::string error;
    if (!WriteReport(options.report, list, extra, error)) {
      std::cerr << error << '\n';
      status = kExitFailed;
    }
  }
  return status;
}

}  // namespace tarvel::cli
