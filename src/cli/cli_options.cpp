// The only file that includes CLI11 (it is slow to compile).
#include "cli/cli_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <ostream>
#include <string_view>
#include <thread>

#include "cli/terminal_text.h"
#include "wav/memory_limit.h"

namespace tarvel::cli {
std::optional<int> ParseCliOptions(int argc, char** argv, CliOptions& options, std::ostream& out,
                                   std::ostream& err) {
  CLI::App app{"Brings every WAV file below INPUT_DIR to one loudness and writes it to the same\n"
               "relative path below OUTPUT_DIR.",
               "tarvel-batch"};
  options.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::string memoryLimit;

  app.add_option("INPUT_DIR", options.input, "folder scanned for *.wav (subfolders too)")->required();
  app.add_option("OUTPUT_DIR", options.output, "folder the converted files go to")->required();
  app.add_option("--target", options.target, "target level in dB, 60 to 99")->capture_default_str();
  app.add_option("--limit", options.limit, "distortion limit in percent, 0 to 20")->capture_default_str();
  app.add_flag("--limiter", options.limiter, "turn the distortion limiter on");
  app.add_flag("--no-tone", [&](std::int64_t) { options.tone = false; }, "turn the automatic tone control off");
  app.add_flag("--no-repair", [&](std::int64_t) { options.repair = false; }, "turn the clipped-waveform repair off");
  app.add_flag("--overwrite", options.overwrite, "replace output files that exist");
  app.add_flag("--yes", options.yes, "go on when outputs older than their inputs exist");
  app.add_option("--jobs,-j", options.jobs, "files converted at once (default: number of cores)")
      ->check(CLI::Range(1, 64));
  app.add_option("--report", options.report, "write the rows to FILE.json or FILE.csv");
  app.add_option("--temp-dir", options.tempDir, "folder for the temporary files (default: system temp)");
  app.add_option("--memory-limit", memoryLimit,
                 "memory for all jobs together (bytes, or K, M, G); larger files use temporary files");
  app.add_flag("--dry-run", options.dryRun, "read and convert, write nothing, show what a run would give");
  app.add_flag("--loudness", options.loudness, "also measure LUFS and true peak of inputs and outputs");
  app.add_flag("--quiet,-q", options.quiet, "print only the summary");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e, out, err);
    return code == 0 ? kExitOk : kExitUsage;
  }
  if (app.count("--memory-limit") > 0) {
    options.memoryLimit = ParseMemoryLimit(memoryLimit);
    if (!options.memoryLimit) {
      err << "--memory-limit: expected a number of bytes (or K, M, G: powers of 1024) from 0 to 1 PiB, got \""
          << TerminalText(memoryLimit) << "\"\n";
      return kExitUsage;
    }
  }
  if (!options.report.empty()) {
    std::string ext = options.report.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext != ".json" && ext != ".csv") {
      err << "--report: the file name must end in .json or .csv\n";
      return kExitUsage;
    }
  }
  return std::nullopt;
}

}  // namespace tarvel::cli
