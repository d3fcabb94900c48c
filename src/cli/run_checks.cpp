#include "cli/run_checks.h"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <ostream>

#include "cli/terminal_text.h"
#include "filelist/folder_relation.h"

namespace tarvel::cli {
namespace {
namespace fs = std::filesystem;

bool MayWrite(const fs::path& path, int mode = W_OK) {
  return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

// Why `report` cannot be made, or nothing.
const char* ReportProblem(const fs::path& report, const Texts& texts) {
  const fs::path folder = ReportFolder(report);
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return texts.reportNoFolder;
  if (!MayWrite(folder, W_OK | X_OK)) return texts.reportFolderNotWritable;
  const fs::file_status status = fs::status(report, ec);
  if (fs::is_directory(status)) return texts.reportIsFolder;
  if (fs::exists(status) && !MayWrite(report)) return texts.reportNotWritable;
  return nullptr;
}

template <typename... Args>
int Refuse(std::ostream& err, const char* format, Args&&... args) {
  err << fmt::format(fmt::runtime(format), std::forward<Args>(args)...) << '\n';
  return kExitUsage;
}

}  // namespace

fs::path ReportFolder(const fs::path& report) {
  return report.has_parent_path() ? report.parent_path() : fs::path(".");
}

std::optional<int> CheckFolders(const CliOptions& options, FileList& list, std::ostream& err) {
  const Texts& texts = TextsFor(options.language);
  if (std::error_code ec; !fs::is_directory(options.input, ec)) {
    return Refuse(err, texts.inputNotFound, TerminalText(options.input.string()));
  }
  list.inputFolder = CleanFolder(options.input);
  list.outputFolder = CleanFolder(options.output);
  if (SameFolder(list.inputFolder, list.outputFolder)) return Refuse(err, texts.sameFolder);
  if (NestedFolders(list.inputFolder, list.outputFolder)) {
    err << texts.sameFolder << '\n';
    return Refuse(err, texts.nestedFolders);
  }
  return std::nullopt;
}

std::optional<int> CheckWritablePaths(const CliOptions& options, fs::path& tempBase, std::ostream& err) {
  const Texts& texts = TextsFor(options.language);
  if (!options.report.empty() && !options.reportToStdout) {
    if (const char* problem = ReportProblem(options.report, texts)) {
      return Refuse(err, texts.reportProblem, TerminalText(options.report.string()), problem);
    }
  }
  std::error_code ec;
  tempBase = options.tempDir.empty() ? fs::temp_directory_path(ec) : options.tempDir;
  const std::string named = options.tempDir.empty() ? texts.systemTemp : "--temp-dir";
  if (ec || !fs::is_directory(tempBase, ec)) return Refuse(err, texts.tempNoFolder, named, TerminalText(tempBase.string()));
  if (!MayWrite(tempBase, W_OK | X_OK)) return Refuse(err, texts.tempNotWritable, named, TerminalText(tempBase.string()));
  return std::nullopt;
}

}  // namespace tarvel::cli
