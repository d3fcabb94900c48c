#pragma once
// The texts the batch run shows, exactly as the user sees them (with the
// reader's and writer's own).

#include "wav/wav_texts.h"

namespace tarvel {

inline constexpr const char* kTargetRangeMessage = "目標音圧は60～99dBの範囲としてください";
inline constexpr const char* kLimitRangeMessage = "歪率制限は0～20の範囲としてください";
inline constexpr const char* kStaleOutputQuestion = "入力ファイルより古い出力ファイルが存在します。\n処理を続けますか？";
inline constexpr const char* kSubfolderFailedText = "サブディレクトリ作成失敗（ディスク容量不足？）";
inline constexpr const char* kSkipPlayingText = "スキップ（再生中）";
inline constexpr const char* kFinishedMessage = "終了しました";
inline constexpr const char* kOkText = "OK";
// The folder checks of the list building (output folder chosen second).
inline constexpr const char* kSameOutputFolderMessage = "出力パスは入力パスとは別にして下さい";
inline constexpr const char* kSameInputFolderMessage = "読込みパスは出力パスとは別にして下さい";

}  // namespace tarvel
