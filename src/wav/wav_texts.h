#pragma once
// The result texts the reader, the writer and the sample store fail with.
// They show in the list's result column, so tarvel-batch's report maps
// each one to a status word: one place keeps the two from drifting.

namespace tarvel {

inline constexpr const char* kBadPathText = "ファイルパス不正";
inline constexpr const char* kOpenFailedText = "ファイルオープン失敗";
inline constexpr const char* kNotWavText = "WAVファイルではありません";
inline constexpr const char* kNoFmtText = "ファイルフォーマット不正";
inline constexpr const char* kFmtSizeText = "ファイルサイズ異常";
inline constexpr const char* kNoDataText = "WAVファイルデータフォーマット不正";
inline constexpr const char* kEmptyFileText = "空ファイル";
inline constexpr const char* kCloseFailedText = "WAVファイルクローズ失敗";
inline constexpr const char* kTooManyChannelsText = "音源が2Chを超えています";
inline constexpr const char* kNoChannelsText = "音源のCh数が0以下です";
inline constexpr const char* kNot16BitText = "16Bit音源ではありません";
inline constexpr const char* kNot44kText = "サンプリング周波数が44.1KHz音源ではありません";
inline constexpr const char* kNotPcmText = "PCM音源ではありません";
inline constexpr const char* kDataSizeText = "データサイズ異常";

// A piece of the input (reader), the output (writer) or a store area
// (3-5) could not be mapped.
inline constexpr const char* kMemoryText = "メモリ不足";
inline constexpr const char* kMemory2Text = "メモリ不足(2)";
inline constexpr const char* kMemory3Text = "メモリ不足(3)";
inline constexpr const char* kMemory4Text = "メモリ不足(4)";
inline constexpr const char* kMemory5Text = "メモリ不足(5)";

// A store's temporary file could not be made (odd) or sized (even).
inline constexpr const char* kCreateFailedText = "ﾃﾞｨｽｸ空容量不足もしくはﾌｧｲﾙｼｽﾃﾑ制限によりﾌｧｲﾙ作成失敗";
inline constexpr const char* kCreateFailed2Text = "ﾃﾞｨｽｸ空容量不足もしくはﾌｧｲﾙｼｽﾃﾑ制限によりﾌｧｲﾙ作成失敗(2)";
inline constexpr const char* kCreateFailed3Text = "ﾃﾞｨｽｸ空容量不足もしくはﾌｧｲﾙｼｽﾃﾑ制限によりﾌｧｲﾙ作成失敗(3)";
inline constexpr const char* kCreateFailed4Text = "ﾃﾞｨｽｸ空容量不足もしくはﾌｧｲﾙｼｽﾃﾑ制限によりﾌｧｲﾙ作成失敗(4)";
inline constexpr const char* kCreateFailed5Text = "ﾃﾞｨｽｸ空容量不足もしくはﾌｧｲﾙｼｽﾃﾑ制限によりﾌｧｲﾙ作成失敗(5)";
inline constexpr const char* kCreateFailed6Text = "ﾃﾞｨｽｸ空容量不足もしくはﾌｧｲﾙｼｽﾃﾑ制限によりﾌｧｲﾙ作成失敗(6)";

inline constexpr const char* kSaveFailedText = "ファイル保存失敗";
inline constexpr const char* kSaveRiffText = "保存ファイルがWAVではありません(ディスク容量不足？)";
inline constexpr const char* kSaveFmtText = "保存ファイルフォーマット不正(ディスク容量不足？)";
inline constexpr const char* kSaveFormatText = "保存ファイルサイズ異常(ディスク容量不足？)";
inline constexpr const char* kSaveDataHeaderText = "保存ファイルデータフォーマット異常(ディスク容量不足？)";
inline constexpr const char* kSaveDataText = "保存ファイルデータサイズ異常(ディスク容量不足？)";
// An output of that name exists and is not to be replaced: the batch run
// skips such a row, and so does the writer when one appeared meanwhile.
inline constexpr const char* kSkipSameNameText = "スキップ（同一名ファイル有り）";

}  // namespace tarvel
