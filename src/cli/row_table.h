#pragma once
// The rows as the terminal and the report files show them.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "filelist/file_row.h"
#include "wav/part_file.h"

namespace tarvel::cli {

// Terminal columns a UTF-8 text takes (East Asian wide characters count 2,
// half-width katakana 1).
int DisplayWidth(std::string_view text);

// Integrated loudness and true peak texts of one row (empty when not measured).
struct LoudnessCells {
  std::string inputLufs, inputTruePeak, outputLufs, outputTruePeak;
};

// The twelve columns (and the loudness columns when `loudness` is given),
// aligned, one line per row in list order; control characters in names
// escaped (TerminalText).
void PrintTable(std::ostream& out, const FileList& list, const std::vector<LoudnessCells>* loudness);

struct RunCounts {
  int rows = 0, ok = 0, skipped = 0, failed = 0, untouched = 0;
  int unread = 0;  // folders and entries the scan could not read (not rows)
};
RunCounts CountResults(const FileList& list);
bool IsSkipText(std::string_view result);

// JSON: an array of objects with the column keys, names exactly as they
// are; CSV: a header line, then one line per row, names that begin with
// "=", "+", "-" or "@" behind a "'" so a spreadsheet takes no formula from
// them. Written to a part file of this writer's own beside the target
// (listed in `partFiles`) and renamed into place.
bool WriteReport(const std::filesystem::path& path, const FileList& list,
                 const std::vector<LoudnessCells>* loudness, PartFileRegistry& partFiles, std::string& error);

}  // namespace tarvel::cli
