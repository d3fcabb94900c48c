#pragma once
// One machine-readable word for each result text a tarvel-batch row can
// end with. The texts are the engine's own (the batch run's, the reader's,
// the store's, the writer's); reports carry them exactly and add the word.
// The mapping lives in result_status.cpp, in one table.

#include <span>
#include <string_view>

namespace tarvel::cli {

enum ResultStatus : int {
  kStatusOk,
  kStatusSkippedExists,
  kStatusAborted,
  kStatusNotConverted,  // no result: the run ended before the row
  kStatusFailedSubfolder,
  kStatusFailedReadOpen,
  kStatusFailedReadNotWav,
  kStatusFailedReadNoFmt,
  kStatusFailedReadFmtSize,
  kStatusFailedReadNoData,
  kStatusFailedReadEmpty,
  kStatusFailedReadClose,
  kStatusFailedFormatChannels,
  kStatusFailedFormatNoChannels,
  kStatusFailedFormatBits,
  kStatusFailedFormatRate,
  kStatusFailedFormatNotPcm,
  kStatusFailedDataSize,
  kStatusFailedMemory,
  kStatusFailedMemory2,
  kStatusFailedMemory3,
  kStatusFailedMemory4,
  kStatusFailedMemory5,
  kStatusFailedTempFile,
  kStatusFailedTempFile2,
  kStatusFailedTempFile3,
  kStatusFailedTempFile4,
  kStatusFailedTempFile5,
  kStatusFailedTempFile6,
  kStatusFailedWrite,
  kStatusFailedWriteRiff,
  kStatusFailedWriteFmt,
  kStatusFailedWriteFormat,
  kStatusFailedWriteDataHeader,
  kStatusFailedWriteData,
  kStatusFailedOther,  // a text this table does not know
  kStatusCount
};

enum class StatusGroup { Ok, Skipped, Failed, Aborted, NotConverted };

struct StatusEntry {
  ResultStatus status;
  const char* word;
  const char* text;  // the result text, as the engine writes it
};

// Every status but kStatusFailedOther, in enum order.
std::span<const StatusEntry> StatusTable();

ResultStatus StatusOf(std::string_view resultText);
const char* StatusWord(ResultStatus status);
StatusGroup GroupOf(ResultStatus status);

}  // namespace tarvel::cli
