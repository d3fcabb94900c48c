#include "cli/result_status.h"

#include <array>

#include "batch/batch_texts.h"
#include "jobs/job_state.h"

namespace tarvel::cli {
namespace {

// The texts the reader, the store and the writer fail with, and the batch
// run's own. "ファイルパス不正" (an empty path) and "スキップ（再生中）" (a
// file the player is playing) never come from a tarvel-batch run.
constexpr std::array<StatusEntry, kStatusFailedOther> kTable = {{
    {kStatusOk, "ok", kOkText},
    {kStatusSkippedExists, "skipped_exists", kSkipSameNameText},
    {kStatusAborted, "aborted", kAbortedText},
    {kStatusNotConverted, "not_converted", ""},
    {kStatusFailedSubfolder, "failed_subfolder", kSubfolderFailedText},
    {kStatusFailedReadOpen, "failed_read_open", "ファイルオープン失敗"},
    {kStatusFailedReadNotWav, "failed_read_not_wav", "WAVファイルではありません"},
    {kStatusFailedReadNoFmt, "failed_read_no_fmt", "ファイルフォーマット不正"},
    {kStatusFailedReadFmtSize, "failed_read_fmt_size", "ファイルサイズ異常"},
    {kStatusFailedReadNoData, "failed_read_no_data", "WAVファイルデータフォーマット不正"},
    {kStatusFailedReadEmpty, "failed_read_empty", "空ファイル"},
    {kStatusFailedReadClose, "failed_read_close", "WAVファイルクローズ失敗"},
    {kStatusFailedFormatChannels, "failed_format_channels", "音源が2Chを超えています"},
    {kStatusFailedFormatNoChannels, "failed_format_no_channels", "音源のCh数が0以下です"},
    {kStatusFailedFormatBits, "failed_format_bits", "16Bit音源ではありません"},
    {kStatusFailedFormatRate, "failed_format_rate", "サンプリング周波数が44.1KHz音源ではありません"},
    {kStatusFailedFormatNotPcm, "failed_format_not_pcm", "PCM音源ではありません"},
    {kStatusFailedDataSize, "failed_data_size", "データサイズ異常"},
    {kStatusFailedMemory, "failed_memory", "メモリ不足"},
    {kStatusFailedMemory2, "failed_memory_2", "メモリ不足(2)"},
    {kStatusFailedMemory3, "failed_memory_3", "メモリ不足(3)"},
    {kStatusFailedMemory4, "failed_memory_4", "メモリ不足(4)"},
    {kStatusFailedMemory5, "failed_memory_5", "メモリ不足(5)"},
    {kStatusFailedTempFile, "failed_temp_file", "ﾃﾞｨｽｸ空容量不足もしくはﾌｧｲﾙｼｽﾃﾑ制限によりﾌｧｲﾙ作成失敗"},
    {kStatusFailedTempFile2, "failed_temp_file_2", "ﾃﾞｨｽｸ空容量不足もしくはﾌｧｲﾙｼｽﾃﾑ制限によりﾌｧｲﾙ作成失敗(2)"},
    {kStatusFailedTempFile3, "failed_temp_file_3", "ﾃﾞｨｽｸ空容量不足もしくはﾌｧｲﾙｼｽﾃﾑ制限によりﾌｧｲﾙ作成失敗(3)"},
    {kStatusFailedTempFile4, "failed_temp_file_4", "ﾃﾞｨｽｸ空容量不足もしくはﾌｧｲﾙｼｽﾃﾑ制限によりﾌｧｲﾙ作成失敗(4)"},
    {kStatusFailedTempFile5, "failed_temp_file_5", "ﾃﾞｨｽｸ空容量不足もしくはﾌｧｲﾙｼｽﾃﾑ制限によりﾌｧｲﾙ作成失敗(5)"},
    {kStatusFailedTempFile6, "failed_temp_file_6", "ﾃﾞｨｽｸ空容量不足もしくはﾌｧｲﾙｼｽﾃﾑ制限によりﾌｧｲﾙ作成失敗(6)"},
    {kStatusFailedWrite, "failed_write", kSaveFailedText},
    {kStatusFailedWriteRiff, "failed_write_riff", "保存ファイルがWAVではありません(ディスク容量不足？)"},
    {kStatusFailedWriteFmt, "failed_write_fmt", "保存ファイルフォーマット不正(ディスク容量不足？)"},
    {kStatusFailedWriteFormat, "failed_write_format", "保存ファイルサイズ異常(ディスク容量不足？)"},
    {kStatusFailedWriteDataHeader, "failed_write_data_header", "保存ファイルデータフォーマット異常(ディスク容量不足？)"},
    {kStatusFailedWriteData, "failed_write_data", "保存ファイルデータサイズ異常(ディスク容量不足？)"},
}};

constexpr bool InEnumOrder() {
  for (std::size_t i = 0; i < kTable.size(); ++i) {
    if (kTable[i].status != static_cast<ResultStatus>(i)) return false;
  }
  return true;
}
static_assert(InEnumOrder());

}  // namespace

std::span<const StatusEntry> StatusTable() { return kTable; }

ResultStatus StatusOf(std::string_view resultText) {
  for (const StatusEntry& entry : kTable) {
    if (resultText == entry.text) return entry.status;
  }
  return kStatusFailedOther;
}

const char* StatusWord(ResultStatus status) {
  return status == kStatusFailedOther ? "failed" : kTable[status].word;
}

StatusGroup GroupOf(ResultStatus status) {
  switch (status) {
    case kStatusOk: return StatusGroup::Ok;
    case kStatusSkippedExists: return StatusGroup::Skipped;
    case kStatusNotConverted: return StatusGroup::NotConverted;
    default: return StatusGroup::Failed;
  }
}

}  // namespace tarvel::cli
