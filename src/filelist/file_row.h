#pragma once
// The rows of the file list: one per WAV file found below the input folder.
// Texts are UTF-8; the window shows them as they stand.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvel {

enum Column : int {
  kColName = 0,       // "ファイル名"
  kColLength,         // "長さ"
  kColInputTime,      // "入力ﾌｧｲﾙ"
  kColInputDb,        // "[dB]"
  kColOutputTime,     // "出力ﾌｧｲﾙ"
  kColOutputDb,       // "[dB]"
  kColDistortion,     // "歪率[%]"
  kColRepair,         // "修復箇所[%]"
  kColResult,         // "結果"
  kColSubfolder,      // "サブフォルダ"
  kColLowGain,        // "低域ｹﾞｲﾝ"
  kColHighGain,       // "高域ｹﾞｲﾝ"
  kColumnCount
};

// The column headers, as the window and the command line show them.
inline constexpr std::array<const char*, kColumnCount> kColumnHeaders = {
    "ファイル名", "長さ",        "入力ﾌｧｲﾙ", "[dB]",         "出力ﾌｧｲﾙ", "[dB]",
    "歪率[%]",    "修復箇所[%]", "結果",     "サブフォルダ", "低域ｹﾞｲﾝ", "高域ｹﾞｲﾝ"};

// Row images: 0 resting, 1/2 playing (alternating), 3/4 being converted.
enum RowImage : int {
  kImageRest = 0,
  kImagePlayA = 1,
  kImagePlayB = 2,
  kImageConvertA = 3,
  kImageConvertB = 4,
};

struct FileRow {
  std::array<std::string, kColumnCount> cells;
  // Images of the name, input-time and output-time cells.
  int nameImage = kImageRest;
  int inputImage = kImageRest;
  int outputImage = kImageRest;
  std::int32_t itemParam = 0;  // only sorting uses it
};

// The list and the folder state that goes with it.
struct FileList {
  std::vector<FileRow> rows;
  std::filesystem::path inputFolder;   // no trailing separator (a root keeps its own)
  std::filesystem::path outputFolder;
  bool staleOutputFound = false;

  int RowCount() const { return static_cast<int>(rows.size()); }
};

}  // namespace tarvel
