#include "cli/run_checks.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>

#include "batch/batch_texts.h"
#include "cli/terminal_text.h"
#include "filelist/folder_relation.h"

namespace tarvel::cli {
namespace {
namespace fs = std::filesystem;

bool MayWrite(const fs::path& path, int mode = W_OK) {
  return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

// Why `report` cannot be made, or nothing.
const char* ReportProblem(const fs::path& report) {
  const fs::path folder = report.has_parent_path() ? report.parent_path() : fs::path(".");
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return "its folder does not exist";
  if (!MayWrite(folder, W_OK | X_OK)) return "its folder is not writable";
  const fs::file_status status = fs::status(report, ec);
  if (fs::is_directory(status)) return "it is a folder";
  if (fs::exists(status) && !MayWrite(report)) return "the file is not writable";
  return nullptr;
}

}  // namespace

std::optional<int> CheckFolders(const CliOptions& options, FileList& list, std::ostream& err) {
  if (std::error_code ec; !fs::is_directory(options.input, ec)) {
    err << "input folder not found: " << TerminalText(options.input.string()) << '\n';
    return kExitUsage;
  }
  list.inputFolder = CleanFolder(options.input);
  list.outputFolder = CleanFolder(options.output);
  if (SameFolder(list.inputFolder, list.outputFolder)) {
    err << kSameOutputFolderMessage << '\n';
    return kExitUsage;
  }
  if (NestedFolders(list.inputFolder, list.outputFolder)) {
    err << kSameOutputFolderMessage << '\n'
        << "(the output folder must not be inside the input folder, nor the other way round)\n";
    return kExitUsage;
  }
  return std::nullopt;
}

std::optional<int> CheckWritablePaths(const CliOptions& options, fs::path& tempBase, std::ostream& err) {
  if (!options.report.empty()) {
    if (const char* problem = ReportProblem(options.report)) {
      err << "--report " << TerminalText(options.report.string()) << ": cannot be written, " << problem << '\n';
      return kExitUsage;
    }
  }
  std::error_code ec;
  tempBase = options.tempDir.empty() ? fs::temp_directory_path(ec) : options.tempDir;
  const std::string named = options.tempDir.empty() ? "temporary folder " : "--temp-dir ";
  if (ec || !fs::is_directory(tempBase, ec)) {
    err << named << TerminalText(tempBase.string()) << ": no such folder\n";
    return kExitUsage;
  }
  if (!MayWrite(tempBase, W_OK | X_OK)) {
    err << named << TerminalText(tempBase.string()) << ": not writable\n";
    return kExitUsage;
  }
  return std::nullopt;
}

}  // namespace tarvel::cli
