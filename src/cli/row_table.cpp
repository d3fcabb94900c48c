#include "cli/row_table.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <ostream>

#include "batch/batch_texts.h"
#include "cli/terminal_text.h"
#include "wav/part_file.h"

namespace tarvel::cli {
namespace {

constexpr std::array<const char*, kColumnCount> kKeys = {
    "file", "length", "input_time", "input_db", "output_time", "output_db",
    "distortion", "repair", "result", "subfolder", "low_gain", "high_gain"};
constexpr std::array<const char*, 4> kLoudnessKeys = {"input_lufs", "input_true_peak", "output_lufs",
                                                      "output_true_peak"};
constexpr std::array<const char*, 4> kLoudnessHeaders = {"入力LUFS", "入力dBTP", "出力LUFS", "出力dBTP"};

char32_t NextCodePoint(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  char32_t cp = extra == 3 ? (lead & 0x07) : extra == 2 ? (lead & 0x0F) : extra == 1 ? (lead & 0x1F) : lead;
  ++i;
  for (; extra > 0 && i < text.size() && (byte(i) & 0xC0) == 0x80; --extra, ++i) cp = (cp << 6) | (byte(i) & 0x3F);
  return cp;
}

bool IsWide(char32_t cp) {
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
         (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
         (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1FAFF) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

std::array<std::string, 4> LoudnessOf(const LoudnessCells& cells) {
  return {cells.inputLufs, cells.inputTruePeak, cells.outputLufs, cells.outputTruePeak};
}

std::vector<std::vector<std::string>> Lines(const FileList& list, const std::vector<LoudnessCells>* loudness,
                                            bool headers) {
  std::vector<std::vector<std::string>> lines;
  std::vector<std::string> head(kColumnHeaders.begin(), kColumnHeaders.end());
  if (!headers) head.assign(kKeys.begin(), kKeys.end());
  if (loudness) {
    const auto& extra = headers ? kLoudnessHeaders : kLoudnessKeys;
    head.insert(head.end(), extra.begin(), extra.end());
  }
  lines.push_back(std::move(head));
  for (int i = 0; i < list.RowCount(); ++i) {
    std::vector<std::string> line(list.rows[i].cells.begin(), list.rows[i].cells.end());
    if (loudness) {
      const auto extra = LoudnessOf((*loudness)[i]);
      line.insert(line.end(), extra.begin(), extra.end());
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// A spreadsheet takes a cell that begins with one of these for a formula.
std::string GuardFormula(const std::string& name) {
  if (name.empty() || std::string_view("=+-@").find(name.front()) == std::string_view::npos) return name;
  return "'" + name;
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

int DisplayWidth(std::string_view text) {
  int width = 0;
  for (std::size_t i = 0; i < text.size();) width += IsWide(NextCodePoint(text, i)) ? 2 : 1;
  return width;
}

void PrintTable(std::ostream& out, const FileList& list, const std::vector<LoudnessCells>* loudness) {
  auto lines = Lines(list, loudness, true);
  for (auto& line : lines) {
    for (auto& cell : line) cell = TerminalText(cell);
  }
  std::vector<int> widths(lines.front().size(), 0);
  for (const auto& line : lines) {
    for (std::size_t c = 0; c < line.size(); ++c) widths[c] = std::max(widths[c], DisplayWidth(line[c]));
  }
  for (const auto& line : lines) {
    std::string text;
    for (std::size_t c = 0; c < line.size(); ++c) {
      text += line[c];
      if (c + 1 < line.size()) text.append(static_cast<std::size_t>(widths[c] - DisplayWidth(line[c]) + 2), ' ');
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out << text << '\n';
  }
}

bool IsSkipText(std::string_view result) { return result == kSkipSameNameText || result == kSkipPlayingText; }

RunCounts CountResults(const FileList& list) {
  RunCounts counts;
  counts.rows = list.RowCount();
  for (const FileRow& row : list.rows) {
    const std::string& result = row.cells[kColResult];
    if (result == kOkText) {
      ++counts.ok;
    } else if (IsSkipText(result)) {
      ++counts.skipped;
    } else if (result.empty()) {
      ++counts.untouched;
    } else {
      ++counts.failed;
    }
  }
  return counts;
}

bool WriteReport(const std::filesystem::path& path, const FileList& list,
                 const std::vector<LoudnessCells>* loudness, PartFileRegistry& partFiles, std::string& error) {
  const auto lines = Lines(list, loudness, false);
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  std::string text;
  if (ext == ".json") {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (std::size_t r = 1; r < lines.size(); ++r) {
      nlohmann::ordered_json row = nlohmann::ordered_json::object();
      for (std::size_t c = 0; c < lines[r].size(); ++c) row[lines[0][c]] = lines[r][c];
      rows.push_back(std::move(row));
    }
    text = rows.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  } else {
    for (std::size_t r = 0; r < lines.size(); ++r) {
      for (std::size_t c = 0; c < lines[r].size(); ++c) {
        const bool name = r > 0 && (c == kColName || c == kColSubfolder);
        text += (c ? "," : "") + CsvField(name ? GuardFormula(lines[r][c]) : lines[r][c]);
      }
      text += "\r\n";
    }
  }
  // A part file of this writer's own: runs writing one report never share it.
  PartFile part(&partFiles);
  if (!part.Create(path) || part.Write(text.data(), text.size()) != text.size() || !part.Commit()) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

}  // namespace tarvel::cli
