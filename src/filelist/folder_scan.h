#pragma once
// Building the file list from the input folder, and the output-file column.
//
// Paths of a row: input = inputFolder / (subfolder + name), output =
// outputFolder / (subfolder + name); the subfolder cell keeps its trailing
// separator ("live/2007/") and is empty for files directly in the folder.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "filelist/file_row.h"

namespace tarvel {

// A folder the scan could not read (nor list its files), or an entry it
// could not tell file from folder: a path too long to open, a link loop.
struct ScanSkip {
  std::filesystem::path path;
  std::error_code error;
};

// Adds the rows of `folder` and of all its subfolders at the top of the
// list: each folder's files (name order, case-insensitive) form one block,
// inserted at the top when the folder is visited, before its subfolders;
// folders are visited depth first. `pattern` ("*.wav") is matched
// case-insensitively; hidden entries count; a directory whose name matches
// is scanned as a folder. A folder link is followed only when it leads out
// of the tree being scanned, and no folder is scanned twice. A folder that
// cannot be read adds nothing, and is added to `skipped` (if given), as is
// an entry that matches no pattern and whose type cannot be told (one that
// matches becomes a row, whose read then fails); a vanished entry or a
// link to nothing is not. The subfolder cell is relative to
// list.inputFolder. `eachFolder` (if given) is called before each folder is
// read, so a caller on a UI thread can keep its window painted. Returns 0.
int ScanFolder(FileList& list, const std::filesystem::path& folder, std::string_view pattern,
               std::vector<ScanSkip>* skipped = nullptr, const std::function<void()>& eachFolder = {});

// Appends a row for each file at `relativePaths` (clean, below
// list.inputFolder, no ".."), in the order ScanFolder would list them. A
// file that does not exist gets a row too (its read then fails).
void AddFileRows(FileList& list, const std::vector<std::filesystem::path>& relativePaths);

// Writes the output file's time into the output-time cell of every row
// whose output file can be opened; other rows keep theirs. Sets list.staleOutputFound
// when some such row's input file is as new as or newer than its output.
void RefreshOutputTimes(FileList& list);

// Cell texts.
std::string LengthText(std::uintmax_t fileBytes);                    // "%1d:%02d:%02d"
std::string LocalTimeText(std::filesystem::file_time_type time);     // "%4d/%02d/%02d %02d:%02d"

// Case-insensitive (ASCII) match with '*' and '?'.
bool MatchesPattern(std::string_view name, std::string_view pattern);

// UTF-8 texts and paths.
std::filesystem::path PathFromUtf8(std::string_view text);
std::string Utf8FromPath(const std::filesystem::path& path);

// The row's files.
std::filesystem::path RowInputPath(const FileList& list, const FileRow& row);
std::filesystem::path RowOutputPath(const FileList& list, const FileRow& row);
// The size of the row's input file now; 0 when it is no regular file.
std::uintmax_t RowInputSize(const FileList& list, const FileRow& row);

// The last-write time of a regular file that can be opened for reading.
std::optional<std::filesystem::file_time_type> ReadableFileTime(const std::filesystem::path& path);

}  // namespace tarvel
