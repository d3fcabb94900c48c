/*
 * Turns the core's outcomes, notices and steps into display texts and report words. Outcomes and
 * notices each have a constant table that is indexed directly by the enum value, which works only
 * while the rows stand in enum order; a compile-time check over both tables enforces that. The
 * lookups hand out references and pointers into these tables, so nothing is allocated and the
 * results stay valid for the whole run. Steps have no table and go through a switch.
 */
#include "texts/face_texts.h"

#include <array>

namespace tarvel {
namespace {

// A row's position is its key, so a new outcome goes in at its enum position. A forgotten row does
// not slip through: the array is sized by kOutcomeCount, so the last element would be zero-filled,
// and its outcome value 0 would not equal its index.
constexpr std::array<OutcomeTexts, kOutcomeCount> kOutcomes = {{
    {Outcome::Ok, "OK", "OK", "ok"},
    {Outcome::SkippedExists, "スキップ（同一名ファイル有り）", "skipped (exists)", "skipped_exists"},
    {Outcome::SkippedPlaying, "スキップ（再生中）", "skipped (playing)", "skipped_playing"},
    {Outcome::Aborted, "強制中断", "aborted", "aborted"},
    {Outcome::SubfolderFailed, "サブディレクトリ作成失敗（ディスク容量不足？）", "cannot make subfolder",
     "failed_subfolder"},
    {Outcome::BadPath, "ファイルパス不正", "bad file path", "failed_bad_path"},
    {Outcome::OpenFailed, "ファイルオープン失敗", "cannot open file", "failed_read_open"},
    {Outcome::NotWav, "WAVファイルではありません", "not a WAV file", "failed_read_not_wav"},
    {Outcome::NoFmt, "ファイルフォーマット不正", "no fmt chunk", "failed_read_no_fmt"},
    {Outcome::FmtSize, "ファイルサイズ異常", "fmt chunk cut short", "failed_read_fmt_size"},
    {Outcome::NoData, "WAVファイルデータフォーマット不正", "no data chunk", "failed_read_no_data"},
    {Outcome::EmptyFile, "空ファイル", "empty file", "failed_read_empty"},
    {Outcome::CloseFailed, "WAVファイルクローズ失敗", "cannot close file", "failed_read_close"},
    {Outcome::TooManyChannels, "音源が2Chを超えています", "more than 2 channels", "failed_format_channels"},
    {Outcome::NoChannels, "音源のCh数が0以下です", "0 channels", "failed_format_no_channels"},
    {Outcome::Not16Bit, "16Bit音源ではありません", "not 16-bit", "failed_format_bits"},
    {Outcome::Not44k, "サンプリング周波数が44.1KHz音源ではありません", "not 44.1 kHz", "failed_format_rate"},
    {Outcome::NotPcm, "PCM音源ではありません", "not PCM", "failed_format_not_pcm"},
    {Outcome::DataSize, "データサイズ異常", "bad data size", "failed_data_size"},
    {Outcome::Memory, "メモリ不足", "out of memory", "failed_memory"},
    {Outcome::Memory2, "メモリ不足(2)", "out of memory (2)", "failed_memory_2"},
    {Outcome::Memory3, "メモリ不足(3)", "out of memory (3)", "failed_memory_3"},
    {Outcome::Memory4, "メモリ不足(4)", "out of memory (4)", "failed_memory_4"},
    {Outcome::Memory5, "メモリ不足(5)", "out of memory (5)", "failed_memory_5"},
    {Outcome::CreateFailed, "ﾃﾞｨｽｸ空容量不足もしくはﾌｧｲﾙｼｽﾃﾑ制限によりﾌｧｲﾙ作成失敗", "temp file failed",
     "failed_temp_file"},
    {Outcome::CreateFailed2, "ﾃﾞｨｽｸ空容量不足もしくはﾌｧｲﾙｼｽﾃﾑ制限によりﾌｧｲﾙ作成失敗(2)", "temp file failed (2)",
     "failed_temp_file_2"},
    {Outcome::CreateFailed3, "ﾃﾞｨｽｸ空容量不足もしくはﾌｧｲﾙｼｽﾃﾑ制限によりﾌｧｲﾙ作成失敗(3)", "temp file failed (3)",
     "failed_temp_file_3"},
    {Outcome::CreateFailed4, "ﾃﾞｨｽｸ空容量不足もしくはﾌｧｲﾙｼｽﾃﾑ制限によりﾌｧｲﾙ作成失敗(4)", "temp file failed (4)",
     "failed_temp_file_4"},
    {Outcome::CreateFailed5, "ﾃﾞｨｽｸ空容量不足もしくはﾌｧｲﾙｼｽﾃﾑ制限によりﾌｧｲﾙ作成失敗(5)", "temp file failed (5)",
     "failed_temp_file_5"},
    {Outcome::CreateFailed6, "ﾃﾞｨｽｸ空容量不足もしくはﾌｧｲﾙｼｽﾃﾑ制限によりﾌｧｲﾙ作成失敗(6)", "temp file failed (6)",
     "failed_temp_file_6"},
    {Outcome::SaveFailed, "ファイル保存失敗", "cannot save file", "failed_write"},
    {Outcome::SaveRiff, "保存ファイルがWAVではありません(ディスク容量不足？)", "disk full? (RIFF)", "failed_write_riff"},
    {Outcome::SaveFmt, "保存ファイルフォーマット不正(ディスク容量不足？)", "disk full? (fmt)", "failed_write_fmt"},
    {Outcome::SaveFormat, "保存ファイルサイズ異常(ディスク容量不足？)", "disk full? (format)", "failed_write_format"},
    {Outcome::SaveDataHeader, "保存ファイルデータフォーマット異常(ディスク容量不足？)", "disk full? (data chunk)",
     "failed_write_data_header"},
    {Outcome::SaveData, "保存ファイルデータサイズ異常(ディスク容量不足？)", "disk full? (data)", "failed_write_data"},
}};

// The row count is written out here, not taken from the enum, so a new notice needs both a larger
// count and a row at its enum position. TextsOf indexes this table without a range check.
constexpr std::array<NoticeTexts, 7> kNotices = {{
    {Notice::TargetRange, "目標音圧は60～99dBの範囲としてください", "the target level must be from 60 to 99 dB"},
    {Notice::LimitRange, "歪率制限は0～20の範囲としてください", "the distortion limit must be from 0 to 20 percent"},
    {Notice::StaleOutputs, "入力ファイルより古い出力ファイルが存在します。\n処理を続けますか？",
     "Output files older than their inputs exist.\nGo on?"},
    {Notice::Finished, "終了しました", "finished"},
    {Notice::SameOutputFolder, "出力パスは入力パスとは別にして下さい",
     "the output folder must differ from the input folder"},
    {Notice::SameInputFolder, "読込みパスは出力パスとは別にして下さい",
     "the input folder must differ from the output folder"},
    {Notice::BadMemoryLimit, "環境変数 TARVEL_MEMORY_LIMIT の値がメモリ量ではありません。既定のメモリ量で変換します",
     "TARVEL_MEMORY_LIMIT is not a size; the default memory budget is used"},
}};

// Field is a pointer to the row's enum member, which lets one check serve both row types although
// the member is called outcome in one and notice in the other.
template <typename Table, typename Key, auto Field>
constexpr bool InEnumOrder(const Table& table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    // With rows 1 and 2 swapped, i = 1 would find the value 2 and the check would fail.
    if (static_cast<std::size_t>(table[i].*Field) != i) return false;
  }
  return true;
}
// A misplaced row stops the build here; without this, TextsOf would quietly return another
// outcome's texts.
static_assert(InEnumOrder<decltype(kOutcomes), Outcome, &OutcomeTexts::outcome>(kOutcomes));
static_assert(InEnumOrder<decltype(kNotices), Notice, &NoticeTexts::notice>(kNotices));

}  // namespace

// The span views the table itself, so callers may keep it, and an element's index equals its
// outcome's value.
std::span<const OutcomeTexts> AllOutcomeTexts() { return kOutcomes; }

// The value must be a real enumerator: a number cast from elsewhere would index past the table.
const OutcomeTexts& TextsOf(Outcome outcome) { return kOutcomes[static_cast<std::size_t>(outcome)]; }

const NoticeTexts& TextsOf(Notice notice) { return kNotices[static_cast<std::size_t>(notice)]; }

const char* WindowText(Outcome outcome) { return TextsOf(outcome).window; }

const char* WindowText(Notice notice) { return TextsOf(notice).window; }

// There is no default label, so compilers that warn about unhandled enumerators can point out a
// new Step.
const char* WindowText(Step step) {
  switch (step) {
    case Step::Reading: return "ファイル読み込み中";
    case Step::Converting: return "処理中";
    case Step::Saving: return "ファイル保存中";
    // Idle leaves the switch and shares the empty text below with values outside the enum; the
    // result is never null.
    case Step::Idle: break;
  }
  return "";
}

}  // namespace tarvel
