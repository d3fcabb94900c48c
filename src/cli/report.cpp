/*
 * Turns the finished rows of a run into report text, JSON or CSV, and puts that text into a file.
 * Both formats start from the cell texts of a row and take the status from its result cell; JSON
 * also parses those texts back into numbers. Loudness is a separate list matched to the rows by
 * index, and a null list leaves its keys and columns out altogether. CountResults fills the row
 * counts that the caller hands back within RunEnd for the JSON summary. Building the text touches
 * no file; only WriteReportFile does.
 */
#include "cli/report.h"

#include <array>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

#include "cli/result_status.h"
#include "cli/terminal_text.h"
#include "cli/version.h"
#include "level/rounded_math.h"

namespace tarvel::cli {
namespace {

using Json = nlohmann::ordered_json;

// Indexed by the column constants, so the order must follow them: RowObject pairs entry k with
// cell k, and the CSV header is these keys in this order.
constexpr std::array<const char*, kColumnCount> kKeys = {
    "file", "length", "input_time", "input_db", "output_time", "output_db",
    "distortion", "repair", "result", "subfolder", "low_gain", "high_gain"};
constexpr std::array<const char*, 4> kLoudnessKeys = {"input_lufs", "input_true_peak", "output_lufs",
                                                      "output_true_peak"};
// Runs parallel to kLoudnessKeys and to the order LoudnessOf gives; a change in one of the three
// must be made in all.
constexpr std::array<const char*, 4> kLoudnessNumberKeys = {"input_loudness_lufs", "input_true_peak_dbtp",
                                                            "output_loudness_lufs", "output_true_peak_dbtp"};

std::array<std::string, 4> LoudnessOf(const LoudnessCells& cells) {
  return {cells.inputLufs, cells.inputTruePeak, cells.outputLufs, cells.outputTruePeak};
}

// A cell's text as a number: the whole text, finite, or nothing.
std::optional<double> Number(const std::string& text) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars ignores the locale and skips no leading space. It may stop early, so "12.3 dB"
  // fails the end check, and it reads "inf" as a value, which only the isfinite check turns away.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

Json Value(std::optional<double> number) { return number ? Json(*number) : Json(nullptr); }

// "h:mm:ss" in seconds.
Json Seconds(const std::string& text) {
  // "1:02:03" gives 1 * 3600 + 2 * 60 + 3 = 3723. Both colons are required, so "2:03" gives null,
  // as does text left over after the seconds.
  unsigned h = 0, m = 0, s = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  for (unsigned* part : {&h, &m, &s}) {
    const auto result = std::from_chars(p, end, *part);
    if (result.ec != std::errc()) return nullptr;
    p = result.ptr;
    if (part != &s && (p == end || *p++ != ':')) return nullptr;
  }
  return p == end ? Json(h * 3600 + m * 60 + s) : Json(nullptr);
}

// The tone control's gain factor (1 to 3) in dB, to two decimals.
Json GainDb(const std::string& text) {
  const auto factor = Number(text);
  // Zero and negative factors have no logarithm, so they give null like text that is no number.
  if (!factor || *factor <= 0.0) return nullptr;
  // This is 20 * log10 with the rounding folded in: a factor of 2 gives round(602.06) / 100 =
  // 6.02, and a factor of 1 gives 0.
  return std::round(2000.0 * rounded::Log10(*factor)) / 100.0;
}

// Puts the texts first and the numbers after them; the ordered JSON type keeps the keys in the
// order they are set here. A null `loudness` leaves out its text keys and its number keys.
Json RowObject(const FileRow& row, const LoudnessCells* loudness) {
  const auto& c = row.cells;
  Json object = Json::object();
  for (int k = 0; k < kColumnCount; ++k) {
    object[kKeys[k]] = (k == kColName || k == kColSubfolder) ? Utf8Text(c[k]) : c[k];
  }
  if (loudness) {
    const auto texts = LoudnessOf(*loudness);
    for (std::size_t k = 0; k < texts.size(); ++k) object[kLoudnessKeys[k]] = texts[k];
  }
  object["status"] = StatusWord(StatusOf(c[kColResult]));
  object["length_s"] = Seconds(c[kColLength]);
  object["input_level_db"] = Value(Number(c[kColInputDb]));
  object["output_level_db"] = Value(Number(c[kColOutputDb]));
  object["distortion_percent"] = Value(Number(c[kColDistortion]));
  object["repair_percent"] = Value(Number(c[kColRepair]));
  object["low_gain_db"] = GainDb(c[kColLowGain]);
  object["high_gain_db"] = GainDb(c[kColHighGain]);
  if (loudness) {
    const auto texts = LoudnessOf(*loudness);
    for (std::size_t k = 0; k < texts.size(); ++k) object[kLoudnessNumberKeys[k]] = Value(Number(texts[k]));
  }
  return object;
}

Json SettingsObject(const ReportSettings& s) {
  return Json{{"input_dir", Utf8Text(s.inputDir)},
              {"output_dir", Utf8Text(s.outputDir)},
              {"target_db", s.targetDb},
              {"limit_percent", s.limitPercent},
              {"limiter", s.limiter},
              {"tone", s.tone},
              {"repair", s.repair},
              {"overwrite", s.overwrite},
              {"yes", s.yes},
              {"dry_run", s.dryRun},
              {"loudness", s.loudness},
              {"keep_chunks", s.keepChunks},
              {"jobs", s.jobs},
              {"memory_limit_bytes", s.memoryLimitBytes},
              {"temp_dir", Utf8Text(s.tempDir)},
              {"files_from", s.filesFrom.empty() ? Json(nullptr) : Json(Utf8Text(s.filesFrom))},
              {"shard", Json{{"index", s.shardIndex}, {"count", s.shardCount}}}};
}

Json SummaryObject(const FileList& list, const RunEnd& end) {
  Json statuses = Json::object();
  for (const FileRow& row : list.rows) {
    // Indexing adds a missing key as null, so the first row of a status sets 1 and later ones add
    // to it. Statuses stand in order of first appearance, and one that no row has gets no key.
    Json& count = statuses[StatusWord(StatusOf(row.cells[kColResult]))];
    count = count.is_null() ? 1 : count.get<int>() + 1;
  }
  const RunCounts& c = end.counts;
  // "aborted_rows" is a count of rows, while "aborted" is a flag for the run as a whole. The wall
  // time is rounded to milliseconds: 12.34567 becomes 12.346.
  return Json{{"files", c.rows},          {"ok", c.ok},
              {"skipped", c.skipped},     {"failed", c.failed},
              {"aborted_rows", c.aborted}, {"not_converted", c.untouched},
              {"statuses", statuses},
              {"unread_paths", c.unread}, {"refused_paths", c.refused},
              {"aborted", end.aborted},   {"wall_time_s", std::round(end.wallSeconds * 1000.0) / 1000.0}};
}

// A spreadsheet takes a cell that begins with one of these for a formula
// (a tab or a carriage return first hides one that follows).
std::string GuardFormula(const std::string& name) {
  // Meant for names only: a level such as "-12.3" also begins with one of these characters and
  // must stay a plain number.
  if (name.empty() || std::string_view("=+-@\t\r").find(name.front()) == std::string_view::npos) return name;
  return "'" + name;
}

std::string CsvField(const std::string& text) {
  // Only a comma, a quote or a line break needs quoting. Quotes inside are doubled, so a"b becomes
  // "a""b".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

// Puts each row into exactly one group. The unread and refused counts stay 0 here, because those
// paths never became rows; the caller has to add them.
RunCounts CountResults(const FileList& list) {
  RunCounts counts;
  counts.rows = list.RowCount();
  for (const FileRow& row : list.rows) {
    switch (GroupOf(StatusOf(row.cells[kColResult]))) {
      case StatusGroup::Ok: ++counts.ok; break;
      case StatusGroup::Skipped: ++counts.skipped; break;
      case StatusGroup::NotConverted: ++counts.untouched; break;
      case StatusGroup::Failed: ++counts.failed; break;
      case StatusGroup::Aborted: ++counts.aborted; break;
    }
  }
  return counts;
}

std::string JsonReport(const FileList& list, const std::vector<LoudnessCells>* loudness,
                       const ReportSettings& settings, const RunEnd& end) {
  Json rows = Json::array();
  // `loudness`, when given, needs an entry for every row, since it is read by the row's index.
  for (int i = 0; i < list.RowCount(); ++i) rows.push_back(RowObject(list.rows[i], loudness ? &(*loudness)[i] : nullptr));
  const Json report{{"version", kVersion},
                    {"settings", SettingsObject(settings)},
                    {"rows", std::move(rows)},
                    {"summary", SummaryObject(list, end)}};
  // Non-ASCII text is written as it is. With the replace handler, bytes that are not UTF-8 become
  // the replacement character; the default handler would throw and lose the whole report.
  return report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string CsvReport(const FileList& list, const std::vector<LoudnessCells>* loudness) {
  std::string text;
  const auto addLine = [&text](const std::vector<std::string>& fields) {
    for (std::size_t f = 0; f < fields.size(); ++f) text += (f ? "," : "") + CsvField(fields[f]);
    text += "\r\n";
  };
  // The header and the rows must be put together in the same order: the columns, the loudness
  // cells if there are any, then the status.
  std::vector<std::string> header(kKeys.begin(), kKeys.end());
  if (loudness) header.insert(header.end(), kLoudnessKeys.begin(), kLoudnessKeys.end());
  header.push_back("status");
  addLine(header);
  for (int i = 0; i < list.RowCount(); ++i) {
    const FileRow& row = list.rows[i];
    std::vector<std::string> fields(row.cells.begin(), row.cells.end());
    // The guard comes after Utf8Text, so that it looks at the first character that is really
    // written.
    for (int name : {kColName, kColSubfolder}) fields[name] = GuardFormula(Utf8Text(fields[name]));
    if (loudness) {
      const auto texts = LoudnessOf((*loudness)[i]);
      fields.insert(fields.end(), texts.begin(), texts.end());
    }
    fields.push_back(StatusWord(StatusOf(row.cells[kColResult])));
    addLine(fields);
  }
  return text;
}

bool WriteReportFile(const std::filesystem::path& path, const std::string& text, PartFileRegistry& partFiles) {
  // A part file of this writer's own: runs writing one report never share it.
  PartFile part(&partFiles);
  // The chain stops at the first failure. A short write therefore never reaches Commit, and an
  // incomplete report is not renamed over an earlier one.
  return part.Create(path) && part.Write(text.data(), text.size()) == text.size() && part.Commit();
}

}  // namespace tarvel::cli
