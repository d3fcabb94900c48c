#pragma once
// The command line of tarvel-batch.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace tarvel::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // a row failed, or the run was aborted or declined
inline constexpr int kExitUsage = 2;   // usage errors and rejected settings

struct CliOptions {
  std::filesystem::path input;
  std::filesystem::path output;
  std::string target = "89";   // as typed; the run checks and rewrites it
  std::string limit = "0.1";
  bool limiter = false;
  bool tone = true;
  bool repair = true;
  bool overwrite = false;
  bool yes = false;
  bool quiet = false;
  bool dryRun = false;
  bool loudness = false;
  int jobs = 1;
  std::filesystem::path report;
  std::filesystem::path tempDir;
  std::optional<std::uint64_t> memoryLimit;
};

// Fills `options`. Returns nothing to go on, or the exit status (0 after
// --help, kExitUsage with the reason on `err`).
std::optional<int> ParseCliOptions(int argc, char** argv, CliOptions& options, std::ostream& out,
                                   std::ostream& err);

}  // namespace tarvel::cli
