#include "cli/result_status.h"

#include <array>

#include "batch/batch_texts.h"
#include "jobs/job_state.h"

namespace tarvel::cli {
namespace {

// The texts the reader, the store and the writer fail with, and the batch
// run's own. kBadPathText (an empty path) and "スキップ（再生中）" (a
// file the player is playing) never come from a tarvel-batch run.
constexpr std::array<StatusEntry, kStatusFailedOther> kTable = {{
    {kStatusOk, "ok", kOkText},
    {kStatusSkippedExists, "skipped_exists", kSkipSameNameText},
    {kStatusAborted, "aborted", kAbortedText},
    {kStatusNotConverted, "not_converted", ""},
    {kStatusFailedSubfolder, "failed_subfolder", kSubfolderFailedText},
    {kStatusFailedReadOpen, "failed_read_open", kOpenFailedText},
    {kStatusFailedReadNotWav, "failed_read_not_wav", kNotWavText},
    {kStatusFailedReadNoFmt, "failed_read_no_fmt", kNoFmtText},
    {kStatusFailedReadFmtSize, "failed_read_fmt_size", kFmtSizeText},
    {kStatusFailedReadNoData, "failed_read_no_data", kNoDataText},
    {kStatusFailedReadEmpty, "failed_read_empty", kEmptyFileText},
    {kStatusFailedReadClose, "failed_read_close", kCloseFailedText},
    {kStatusFailedFormatChannels, "failed_format_channels", kTooManyChannelsText},
    {kStatusFailedFormatNoChannels, "failed_format_no_channels", kNoChannelsText},
    {kStatusFailedFormatBits, "failed_format_bits", kNot16BitText},
    {kStatusFailedFormatRate, "failed_format_rate", kNot44kText},
    {kStatusFailedFormatNotPcm, "failed_format_not_pcm", kNotPcmText},
    {kStatusFailedDataSize, "failed_data_size", kDataSizeText},
    {kStatusFailedMemory, "failed_memory", kMemoryText},
    {kStatusFailedMemory2, "failed_memory_2", kMemory2Text},
    {kStatusFailedMemory3, "failed_memory_3", kMemory3Text},
    {kStatusFailedMemory4, "failed_memory_4", kMemory4Text},
    {kStatusFailedMemory5, "failed_memory_5", kMemory5Text},
    {kStatusFailedTempFile, "failed_temp_file", kCreateFailedText},
    {kStatusFailedTempFile2, "failed_temp_file_2", kCreateFailed2Text},
    {kStatusFailedTempFile3, "failed_temp_file_3", kCreateFailed3Text},
    {kStatusFailedTempFile4, "failed_temp_file_4", kCreateFailed4Text},
    {kStatusFailedTempFile5, "failed_temp_file_5", kCreateFailed5Text},
    {kStatusFailedTempFile6, "failed_temp_file_6", kCreateFailed6Text},
    {kStatusFailedWrite, "failed_write", kSaveFailedText},
    {kStatusFailedWriteRiff, "failed_write_riff", kSaveRiffText},
    {kStatusFailedWriteFmt, "failed_write_fmt", kSaveFmtText},
    {kStatusFailedWriteFormat, "failed_write_format", kSaveFormatText},
    {kStatusFailedWriteDataHeader, "failed_write_data_header", kSaveDataHeaderText},
    {kStatusFailedWriteData, "failed_write_data", kSaveDataText},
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
    case kStatusAborted: return StatusGroup::Aborted;
    case kStatusNotConverted: return StatusGroup::NotConverted;
    default: return StatusGroup::Failed;
  }
}

}  // namespace tarvel::cli
