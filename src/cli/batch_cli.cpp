/*
 * Runs the command-line conversion from arguments to exit status. RunBatchCli goes through its
 * preparing steps in order, each able to end the program with a status, and collects what they
 * find in the list and a RunPlace. ConvertList then sets up lanes, host, printer and run,
 * converts, and turns the finished list into a summary line and an optional report. The loudness
 * cells are shared: the run's hooks fill them, while the printer and the report hold references to
 * the same vector.
 */
#include "cli/batch_cli.h"

#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <thread>

#include "batch/batch_run.h"
#include "cli/cli_options.h"
#include "cli/interrupt.h"
#include "cli/loudness.h"
#include "cli/progress_meter.h"
#include "cli/report.h"
#include "cli/row_table.h"
#include "cli/run_checks.h"
#include "cli/run_list.h"
#include "cli/lanes.h"
#include "cli/terminal_host.h"
#include "cli/terminal_text.h"
#include "filelist/folder_scan.h"
#include "platform/terminal.h"
#include "wav/memory_limit.h"

namespace tarvel::cli {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Loudness and true peak of what the store's raw frames hold now.
void MeasureInto(SampleStore& store, std::string& lufs, std::string& truePeak) {
  // When there are no figures, both texts stay as they were, so a row that cannot be measured
  // keeps its empty cells.
  if (const auto figures = MeasureLoudness(store)) {
    lufs = LoudnessText(figures->lufs);
    truePeak = LoudnessText(figures->truePeakDb);
  }
}

// The hooks keep a reference to `cells`, so the vector must outlive the run and already have an
// element for every row, as the index is not checked. Each call writes only its own row's element,
// so lanes working on different rows do not write to the same cells.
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

// For tests, which must stop a run at a known point however fast the
// machine is: with TARVEL_TEST_HOLD naming a folder, each row, once read,
// makes a file named after its row number there and waits on its lane
// until that file is gone.
constexpr const char* kTestHoldVariable = "TARVEL_TEST_HOLD";

LaneHooks HoldAfterRead(LaneHooks hooks, const fs::path& folder) {
  // The earlier hook is moved into the capture before the new one takes its place, and is called
  // once the hold is over. It may be empty, as it is without --loudness, hence the test before the
  // call.
  hooks.afterRead = [then = std::move(hooks.afterRead), folder](int row, SampleStore& store) {
    const fs::path held = folder / std::to_string(row);
    // The braces make this a temporary, closed at the semicolon, so the file exists before the
    // loop first looks for it. If it cannot be created, the loop finds nothing and the row goes
    // on.
    std::ofstream{held};
    while (fs::exists(held)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (then) then(row, store);
  };
  return hooks;
}

BatchOptions MakeBatchOptions(const CliOptions& options, std::vector<LoudnessCells>& loudness) {
  BatchOptions batch;
  batch.overwrite = options.overwrite;
  batch.dryRun = options.dryRun;
  batch.keepChunks = options.keepChunks;
  batch.conversion.limiterOn = options.limiter;
  batch.conversion.autoRecover = options.repair;
  batch.conversion.tone = options.tone;
  if (options.loudness) batch.hooks = LoudnessHooks(loudness);
  // This must come after the loudness hooks are set: HoldAfterRead wraps the hook it finds, and a
  // later assignment would drop the hold. An empty variable counts as unset.
  if (const char* hold = std::getenv(kTestHoldVariable); hold != nullptr && *hold != '\0') {
    batch.hooks = HoldAfterRead(std::move(batch.hooks), hold);
  }
  return batch;
}

// --memory-limit, else TARVEL_MEMORY_LIMIT, else the machine's budget; a
// variable that is not a size is refused.
std::optional<int> ChooseBudget(const CliOptions& options, std::uint64_t& budget, std::ostream& err) {
  const char* variable = std::getenv(kMemoryLimitVariable);
  const BudgetChoice choice = ChooseMemoryBudget(options.memoryLimit, variable, MachineMemoryBudget());
  // Stored before the variable is judged, so the budget is set even when the usage status is
  // returned.
  budget = choice.bytes;
  if (!choice.badVariable) return std::nullopt;
  err << fmt::format(fmt::runtime(TextsFor(options.language).badMemoryLimit), kMemoryLimitVariable,
                     TerminalText(variable))
      << '\n';
  return kExitUsage;
}

// Columns of the terminal `stream` shows, or COLUMNS, or 100.
int TableWidth(platform::Stream stream) {
  if (const char* columns = std::getenv("COLUMNS")) {
    int width = 0;
    const std::string_view text(columns);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), width);
    // The whole text must be a positive number: "120" gives 120, while "120x", "0", "-5" and an
    // empty value fall through to the terminal's own width.
    if (error == std::errc() && end == text.data() + text.size() && width > 0) return width;
  }
  if (platform::IsTerminal(stream)) {
    if (const int columns = platform::TerminalColumns(stream); columns > 0) return columns;
  }
  return 100;
}

// One size per row, in list order, so that an index into the result is a row number.
std::vector<std::uint64_t> RowSizes(const FileList& list) {
  std::vector<std::uint64_t> sizes;
  for (const FileRow& row : list.rows) sizes.push_back(RowInputSize(list, row));
  return sizes;
}

// Target and limit come from the checked numbers, not from the option texts, and the folders from
// the list, so the report shows the values as they were understood. Without --files-from the field
// is an empty text.
ReportSettings MakeReportSettings(const CliOptions& o, const FileList& list, const CheckedSettings& numbers,
                                  std::uint64_t memoryLimit, const fs::path& tempBase) {
  ReportSettings s;
  s.inputDir = list.inputFolder.string();
  s.outputDir = list.outputFolder.string();
  s.targetDb = numbers.targetDb;
  s.limitPercent = numbers.distortionLimit;
  s.limiter = o.limiter, s.tone = o.tone, s.repair = o.repair, s.overwrite = o.overwrite, s.yes = o.yes;
  s.dryRun = o.dryRun, s.loudness = o.loudness, s.keepChunks = o.keepChunks;
  s.jobs = o.jobs;
  s.memoryLimitBytes = memoryLimit;
  s.tempDir = tempBase.string();
  s.filesFrom = o.filesFrom.value_or("");
  s.shardIndex = o.shard.index, s.shardCount = o.shard.count;
  return s;
}

std::string SummaryLine(const Texts& texts, const RunEnd& end, const CliOptions& options, const fs::path& output) {
  const RunCounts& c = end.counts;
  // The texts depend on the language and so are known only at run time; fmt::runtime turns off the
  // compile-time check, and a text whose placeholders do not fit its arguments throws here.
  const auto format = [](const char* text, auto&&... args) { return fmt::format(fmt::runtime(text), args...); };
  std::string line = format(texts.summary, c.rows, c.ok, c.skipped, c.failed);
  if (c.aborted > 0) line += format(texts.abortedRows, c.aborted);
  if (c.untouched > 0) line += format(texts.notConverted, c.untouched);
  // One unread entry takes the singular text as it stands, without formatting; three take the
  // plural one with the number 3 put in. Zero adds nothing. The refused count below works the same
  // way.
  if (c.unread > 0) line += c.unread == 1 ? std::string(texts.unreadOne) : format(texts.unreadMany, c.unread);
  if (c.refused > 0) line += c.refused == 1 ? std::string(texts.refusedOne) : format(texts.refusedMany, c.refused);
  if (options.shard.count > 1) line += format(texts.shard, options.shard.index, options.shard.count);
  if (end.aborted) line += texts.aborted;
  line += options.dryRun ? std::string(texts.dryRun) : format(texts.outputsIn, TerminalText(output.string()));
  return line;
}

// The report to its file or to standard output; false when it could not be written.
bool WriteRunReport(const CliOptions& options, const FileList& list, std::vector<LoudnessCells>& loudness,
                    const ReportSettings& settings, const RunEnd& end, PartFileRegistry& partFiles) {
  // Changes the caller's cells in place, going by each row's final state, so this must run after
  // the last row is settled and before either report is built.
  for (int i = 0; i < list.RowCount(); ++i) loudness[i] = ShownLoudness(list.rows[i], loudness[i]);
  const std::vector<LoudnessCells>* extra = options.loudness ? &loudness : nullptr;
  // Standard output gets JSON in every case; CSV is written only to a file whose name asked for
  // it.
  const std::string text = options.reportCsv && !options.reportToStdout ? CsvReport(list, extra)
                                                                        : JsonReport(list, extra, settings, end);
  if (!options.reportToStdout) return WriteReportFile(options.report, text, partFiles);
  std::cout << text << std::flush;
  // The flush above pushes the text out first, so that a failed write already shows in the stream
  // state returned here.
  return static_cast<bool>(std::cout);
}

// What the steps before the conversion found out and ConvertList needs. `started` is taken before
// the options are read, so the elapsed time in the report includes building the list.
struct RunPlace {
  std::uint64_t memoryBudget = 0;
  fs::path tempBase;
  ListProblems problems;
  Clock::time_point started;
};

// Converts the list, prints the rows as they finish and the summary,
// writes the report; returns the exit status.
int ConvertList(const CliOptions& options, FileList& list, const RunPlace& place) {
  const Texts& texts = TextsFor(options.language);
  InterruptWatch::Hold();
  // Leftovers are collected before Lanes::Make uses the same base folder for this run.
  CollectLeftoverTempFolders(place.tempBase, kTempFolderPrefix);
  if (!options.report.empty() && !options.reportToStdout) PartFile::RemoveLeftovers(ReportFolder(options.report));
  PartFileRegistry partFiles;
  Lanes lanes;
  const std::uint64_t memoryLimit = place.memoryBudget;
  if (!lanes.Make(place.tempBase, options.jobs, memoryLimit, partFiles)) {
    std::cerr << fmt::format(fmt::runtime(texts.tempCreateFailed), TerminalText(place.tempBase.string()),
                             std::strerror(errno))
              << '\n';
    return kExitUsage;
  }
  // Takes the lanes' files and folders, so it can only be built once Make has succeeded. Being
  // declared after `lanes` and `partFiles`, it is destroyed before them.
  InterruptWatch watch(lanes.Files(), lanes.Folders(), partFiles, texts.stoppedAtOnce);

  // With the report on standard output, the table goes to stderr.
  std::ostream& tableOut = options.reportToStdout ? std::cerr : std::cout;
  const bool stderrTty = platform::IsTerminal(platform::Stream::Error);
  TerminalHost host({options.yes, stderrTty && !options.quiet, stderrTty && platform::IsTerminal(platform::Stream::Input),
                     platform::TakesEscapes(platform::Stream::Error)},
                    texts, watch.Count(), std::cerr);
  BatchRun run(list, host, lanes.Raw());
  // Sized once for all rows, because the hooks, the printer and the report index it by row number;
  // the list must not gain rows from here on.
  std::vector<LoudnessCells> loudness(static_cast<std::size_t>(list.RowCount()));
  const RowTable table(texts, options.wide, options.loudness,
                       TableWidth(options.reportToStdout ? platform::Stream::Error : platform::Stream::Output));
  TablePrinter printer(tableOut, table, list, loudness, options.quiet);
  ProgressMeter meter(RowSizes(list), Clock::now());
  // The run needs the host when it is built, and the host needs the run to pass on an abort, so
  // the second link is made here, once all the parts exist. It has to be in place before Run
  // starts, and the pointers are to locals of this function.
  host.Attach(&list, lanes.Raw(), [&run] { run.RequestAbort(); }, &meter, &printer);

  const CheckedSettings numbers = CheckNumericSettings({options.target, options.limit});
  const BatchOutcome outcome = run.Run(numbers, MakeBatchOptions(options, loudness));
  host.ClearProgress();
  if (outcome == BatchOutcome::ChecksFailed) return kExitUsage;
  if (outcome == BatchOutcome::Cancelled) {
    std::cerr << texts.nothingConverted << '\n';
    return kExitFailed;
  }
  host.PrintRemainingRows();

  RunEnd end{CountResults(list), outcome == BatchOutcome::Aborted,
             std::chrono::duration<double>(Clock::now() - place.started).count()};
  // Unread and refused entries were found while the list was built and have no row, so counting
  // the results cannot find them; they are added by hand.
  end.counts.unread = place.problems.unread;
  end.counts.refused = place.problems.refused;
  if (!host.OutputClosed()) tableOut << SummaryLine(texts, end, options, list.outputFolder) << '\n' << std::flush;

  const RunCounts& c = end.counts;
  // Skipped rows are no fault, but rows left untouched are. With 10 rows, 9 OK and 1 skipped, the
  // status is kExitOk; one unread entry besides makes it kExitFailed.
  const bool anyFault = c.failed > 0 || c.aborted > 0 || c.untouched > 0 || c.unread > 0 || c.refused > 0;
  int status = anyFault || end.aborted || host.OutputClosed() ? kExitFailed : kExitOk;
  // Also reached after an abort or when the output was closed, so the report covers a partial run.
  // Failed checks and a declined question have returned above and leave no report.
  if (!options.report.empty()) {
    const ReportSettings settings = MakeReportSettings(options, list, numbers, memoryLimit, place.tempBase);
    if (!WriteRunReport(options, list, loudness, settings, end, partFiles)) {
      std::cerr << fmt::format(fmt::runtime(texts.reportWriteFailed), TerminalText(options.report.string())) << '\n';
      status = kExitFailed;
    }
  }
  return status;
}

}  // namespace

// Each step returns nothing to go on, or the exit status to end with; for --help that is success.
// The order matters: the later steps need the parsed options, and the folders are checked before
// the list is built from them.
int RunBatchCli(int argc, char** argv) {
  RunPlace place;
  place.started = Clock::now();
  platform::PrepareConsole();
  CliOptions options;
  if (const auto code = ParseCliOptions(argc, argv, options, std::cout, std::cerr)) return *code;
  if (const auto code = ChooseBudget(options, place.memoryBudget, std::cerr)) return *code;
  FileList list;
  if (const auto code = CheckFolders(options, list, std::cerr)) return *code;
  if (const auto code = CheckWritablePaths(options, place.tempBase, std::cerr)) return *code;
  // Numbers the run refuses (with its own message) leave no folder behind.
  if (CheckNumericSettings({options.target, options.limit}).Ok()) {
    if (const auto code = MakeOutputFolder(options, list, std::cerr)) return *code;
  }
  if (const auto code = BuildList(options, list, place.problems, std::cerr)) return *code;
  return ConvertList(options, list, place);
}

}  // namespace tarvel::cli
