/*
 * Checks the paths of a run before the work starts. Each check returns nothing when the run may go
 * on; otherwise it prints the reason in the chosen language and returns the usage exit code.
 * CheckFolders has to come before MakeOutputFolder, because it stores the cleaned folders in the
 * list that the latter reads. Messages show the path from the options, while the tests on the
 * input and output folders use the cleaned one.
 */
#include "cli/run_checks.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "cli/terminal_text.h"
#include "filelist/folder_relation.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "wav/temp_folder.h"

namespace tarvel::cli {
namespace {
namespace fs = std::filesystem;

bool IsFolder(const fs::path& path) {
  std::error_code ec;
  return platform::FactsOf(path, ec).type == fs::file_type::directory;
}

// Why `report` cannot be made, or nothing.
const char* ReportProblem(const fs::path& report, const Texts& texts) {
  const fs::path folder = ReportFolder(report);
  // The folder is tested before the file in it, so the message names the outermost cause.
  if (!IsFolder(folder)) return texts.reportNoFolder;
  if (!platform::FolderTakesNewFiles(folder)) return texts.reportFolderNotWritable;
  std::error_code ec;
  const fs::file_status status(platform::FactsOf(report, ec).type);
  if (fs::is_directory(status)) return texts.reportIsFolder;
  // The report is renamed into place: over a device or a pipe it would replace it.
  if (fs::exists(status) && !fs::is_regular_file(status)) return texts.reportNotAFile;
  if (fs::exists(status) && !platform::MayWriteFile(report)) return texts.reportNotWritable;
  return nullptr;
}

template <typename... Args>
int Refuse(std::ostream& err, const char* format, Args&&... args) {
  // The format comes from the language's texts and is known only at run time, so its placeholders
  // must fit the arguments passed here.
  err << fmt::format(fmt::runtime(format), std::forward<Args>(args)...) << '\n';
  return kExitUsage;
}

}  // namespace

fs::path ReportFolder(const fs::path& report) {
  // A bare "report.json" has an empty parent path, which stands for the current folder.
  return report.has_parent_path() ? report.parent_path() : fs::path(".");
}

std::optional<int> CheckFolders(const CliOptions& options, FileList& list, std::ostream& err) {
  const Texts& texts = TextsFor(options.language);
  // The folders as they are used from here on (on Windows "C:\in." is "C:\in").
  list.inputFolder = CleanFolder(options.input);
  list.outputFolder = CleanFolder(options.output);
  if (!IsFolder(list.inputFolder)) {
    return Refuse(err, texts.inputNotFound, TerminalText(options.input.string()));
  }
  if (SameFolder(list.inputFolder, list.outputFolder)) {
    return Refuse(err, ShownMessage(texts, Notice::SameOutputFolder));
  }
  // Prints two messages: the general one about the folders, then the one that tells they are
  // nested.
  if (NestedFolders(list.inputFolder, list.outputFolder)) {
    err << ShownMessage(texts, Notice::SameOutputFolder) << '\n';
    return Refuse(err, texts.nestedFolders);
  }
  return std::nullopt;
}

std::optional<int> CheckWritablePaths(const CliOptions& options, fs::path& tempBase, std::ostream& err) {
  const Texts& texts = TextsFor(options.language);
  // A report sent to standard output needs no folder or file.
  if (!options.report.empty() && !options.reportToStdout) {
    if (const char* problem = ReportProblem(options.report, texts)) {
      return Refuse(err, texts.reportProblem, TerminalText(options.report.string()), problem);
    }
  }
  tempBase = options.tempDir.empty() ? SystemTempFolder() : options.tempDir;
  const char* variable = platform::TempFolderVariable();
  // Tells the user where the folder came from: the option, else the environment variable that set
  // it, else a general wording.
  const std::string named = !options.tempDir.empty() ? "--temp-dir" : variable != nullptr ? variable : texts.systemTemp;
  if (!IsFolder(tempBase)) return Refuse(err, texts.tempNoFolder, named, TerminalText(tempBase.string()));
  if (!platform::MayWriteFolder(tempBase)) return Refuse(err, texts.tempNotWritable, named, TerminalText(tempBase.string()));
  return std::nullopt;
}


std::optional<int> MakeOutputFolder(const CliOptions& options, const FileList& list, std::ostream& err) {
  const Texts& texts = TextsFor(options.language);
  const std::string shown = TerminalText(options.output.string());
  std::error_code ec;
  const fs::file_status status(platform::FactsOf(list.outputFolder, ec).type);
  if (fs::exists(status) && !fs::is_directory(status)) return Refuse(err, texts.outputNotFolder, shown);
  if (fs::exists(status)) return std::nullopt;
  // Nothing is made on a dry run: the nearest folder that exists must be one.
  fs::path existing = list.outputFolder.parent_path();
  // Climbs to the nearest path that exists. The root has no relative part, which ends the loop
  // even if nothing is found.
  while (!fs::exists(fs::file_status(platform::FactsOf(existing, ec).type)) && existing.has_relative_path()) {
    existing = existing.parent_path();
  }
  // What exists there may be a file, and no folder can be made below one.
  if (!IsFolder(existing)) return Refuse(err, texts.outputCannotBeMade, shown, std::strerror(ENOTDIR));
  if (options.dryRun) return std::nullopt;
  // Made level by level below it; the first failure is the one to tell.
  const fs::path below = list.outputFolder.lexically_relative(existing);
  // For /a/b/c where only /a exists, `below` is b/c, and /a/b is made before /a/b/c. Levels made
  // before a failure are left in place.
  fs::path level = existing;
  for (const fs::path& part : below) {
    level /= part;
    // False without an error is no failure, so the loop goes on to the next level.
    if (!platform::MakeFolder(level, ec) && ec) return Refuse(err, texts.outputCannotBeMade, shown, ec.message());
  }
  return std::nullopt;
}

}  // namespace tarvel::cli
