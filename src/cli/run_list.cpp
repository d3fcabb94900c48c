/*
 * Fills the list with the rows of a run, either from a list of names or from a scan of the input
 * folder, then keeps this shard's part and looks up the output times. Refused lines and unreadable
 * paths are printed and counted, but do not stop the run; only a list that cannot be opened does.
 * The input folder must already be set in the list.
 */
#include "cli/run_list.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <set>

#include "cli/terminal_text.h"
#include "filelist/folder_scan.h"
#include "platform/folders.h"

namespace tarvel::cli {
namespace {
namespace fs = std::filesystem;

bool Inside(const fs::path& path, const fs::path& folder) {
  // Compares whole path components, so "/music2" is not inside "/music", while a folder is inside
  // itself. Only the spelling counts, so both paths should be normalized first.
  const auto [folderEnd, pathAt] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  (void)pathAt;
  return folderEnd == folder.end();
}

// The real path of `path` as far as it exists, the rest as spelled.
fs::path WeaklyRealPath(const fs::path& path, std::error_code& ec) {
  fs::path existing = path;
  fs::path rest;
  fs::path real = platform::RealPath(existing, ec);
  // Each turn moves the last component over to `rest` and tries the parent, so a file that does
  // not exist can still be placed by its real folder.
  while (ec && existing.has_relative_path()) {
    rest = existing.filename() / rest;
    existing = existing.parent_path();
    real = platform::RealPath(existing, ec);
  }
  if (ec) return {};
  return (real / rest).lexically_normal();
}

// `line` as a clean path relative to the input folder, or nothing when it
// names no place below it.
std::optional<fs::path> RelativePath(const std::string& line, const fs::path& inputFolder, const fs::path& realInput) {
  const fs::path path = PathFromUtf8(line).lexically_normal();
  fs::path relative = path;
  if (path.is_absolute()) {
    std::error_code ec;
    // An absolute line may spell the input folder as given or by its real path. If neither
    // matches, its own links are resolved before the comparison.
    const fs::path base = Inside(path, inputFolder) ? inputFolder : realInput;
    const fs::path spelled = Inside(path, base) ? path : WeaklyRealPath(path, ec);
    if (ec || !Inside(spelled, base)) return std::nullopt;
    relative = spelled.lexically_relative(base);
  }
  // After normalizing, "a/../b.wav" is "b.wav" and passes, while "../b.wav" still begins with ".."
  // and is refused.
  if (relative.empty() || relative == "." || *relative.begin() == "..") return std::nullopt;
  return relative;
}

// The files a --files-from list names; refused lines are named on `err`.
std::vector<fs::path> ListedFiles(std::istream& in, const fs::path& inputFolder, const Texts& texts,
                                  int& refused, std::ostream& err) {
  std::error_code ec;
  const fs::path realInput = platform::RealPath(inputFolder, ec);
  std::vector<fs::path> files;
  std::set<fs::path> seen;
  const auto refuse = [&](const char* format, const std::string& line) {
    err << fmt::format(fmt::runtime(format), TerminalText(line)) << '\n';
    ++refused;
  };
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const auto relative = RelativePath(line, inputFolder, realInput);
    if (!relative) {
      refuse(texts.filesFromOutside, line);
      continue;
    }
    const fs::path full = inputFolder / *relative;
    // A name below the input folder can still lead out of it through a link, so the real place is
    // compared as well.
    if (!Inside(WeaklyRealPath(full, ec), realInput) || ec) {
      refuse(texts.filesFromLinkOut, line);
      continue;
    }
    if (!relative->has_filename() || platform::FactsOf(full, ec).type == fs::file_type::directory) {
      refuse(texts.filesFromFolder, line);
      continue;
    }
    // Names are normalized by now, so "./a.wav" after "a.wav" adds no second row. The order of
    // first mention is kept.
    if (seen.insert(*relative).second) files.push_back(*relative);
  }
  return files;
}

}  // namespace

std::optional<int> BuildList(const CliOptions& options, FileList& list, ListProblems& problems, std::ostream& err) {
  const Texts& texts = TextsFor(options.language);
  if (options.filesFrom) {
    std::ifstream file;
    // Opened in binary, so lines may end in a carriage return, which ListedFiles removes.
    if (*options.filesFrom != "-") file.open(PathFromUtf8(*options.filesFrom), std::ios::binary);
    std::istream& in = *options.filesFrom == "-" ? std::cin : file;
    if (!in) {
      err << fmt::format(fmt::runtime(texts.filesFromUnreadable), TerminalText(*options.filesFrom)) << '\n';
      return kExitUsage;
    }
    AddFileRows(list, ListedFiles(in, list.inputFolder, texts, problems.refused, err));
  } else {
    std::vector<ScanSkip> skipped;
    ScanFolder(list, list.inputFolder, "*.wav", &skipped);
    for (const ScanSkip& skip : skipped) {
      err << fmt::format(fmt::runtime(texts.notRead), TerminalText(skip.path.string()), skip.error.message()) << '\n';
    }
    problems.unread = static_cast<int>(skipped.size());
  }
  // Sharding comes first, so output times are looked up only for the rows that stay. The refused
  // and unread counts still cover the whole input.
  KeepShard(list, options.shard);
  RefreshOutputTimes(list);
  return std::nullopt;
}

void KeepShard(FileList& list, Shard shard) {
  if (shard.count <= 1) return;
  std::vector<FileRow> kept;
  // The index counts from 1. With 7 rows, shard 2 of 3 takes positions 1 and 4, and shard 1 takes
  // 0, 3 and 6. Shards divide the rows without overlap only if every run builds the same list in
  // the same order.
  for (std::size_t i = static_cast<std::size_t>(shard.index - 1); i < list.rows.size(); i += static_cast<std::size_t>(shard.count)) {
    kept.push_back(std::move(list.rows[i]));
  }
  list.rows = std::move(kept);
}

}  // namespace tarvel::cli
