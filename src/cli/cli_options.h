#pragma once
// The command line of tarvel-batch.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>

#include "cli/cli_texts.h"

namespace tarvel::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // a row failed, or the run was aborted or declined
inline constexpr int kExitUsage = 2;   // usage errors and rejected settings

// --shard K/N: list positions K-1, K-1+N, K-1+2N, ... (counted from 0).
struct Shard {
  int index = 1;
  int count = 1;
};

// More lanes than this share too little memory each to be of use.
inline constexpr int kMaxJobs = 64;

struct CliOptions {
  std::filesystem::path input;
  std::filesystem::path output;
  std::string target = "89";  // as typed; the run checks and rewrites it
  std::string limit = "0.1";
  bool limiter = false;
  bool tone = true;
  bool repair = true;
  bool overwrite = false;
  bool yes = false;
  bool quiet = false;
  bool dryRun = false;
  bool loudness = false;
  bool keepChunks = false;
  bool wide = false;
  int jobs = 1;  // 1 to kMaxJobs
  std::filesystem::path report;  // empty: none
  bool reportToStdout = false;   // --report -
  bool reportCsv = false;        // FILE.csv; otherwise JSON
  std::filesystem::path tempDir;
  std::optional<std::uint64_t> memoryLimit;
  std::optional<std::string> filesFrom;  // "-": standard input
  Shard shard;
  Language language = Language::English;
};

// Fills `options`. Returns nothing to go on, or the exit status: 0 after
// --help or --version (printed on `out`), kExitUsage with the reason on
// `err`. The language is set first (--lang, else the locale), so that
// every message after it is in that language.
std::optional<int> ParseCliOptions(int argc, char** argv, CliOptions& options, std::ostream& out,
                                   std::ostream& err);

// How --help names each option ("--jobs N, -j N": its names and the
// value it takes), and an example of its use; in the order --help lists
// them. The manual pages and shell completions are made from it too.
struct HelpEntry {
  OptionId id;
  const char* shown;
  const char* example;
};
std::span<const HelpEntry> HelpEntries();

// What --help prints.
std::string HelpText(const Texts& texts);

}  // namespace tarvel::cli
