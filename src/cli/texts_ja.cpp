// tarvel-batch in Japanese. The table headers of --wide and the engine's
// messages are the window's own texts.
#include "batch/batch_texts.h"
#include "cli/cli_texts.h"

namespace tarvel::cli {

// Holds the Japanese wording as one constant `Texts`, its members set by name in the order the
// struct declares them. The `{}` places are filled in the order of the caller's arguments:
// `refusedOutput` gets the output path, then the real folder. A translation that needs another
// order must number its places, and since that format is read at run time, a mismatch shows up
// only when the message is made. Entries of `options` pair a help text with its default and carry
// no option name, so their position matters. Pieces such as `notConverted` open with their own
// punctuation because they continue a sentence.
const Texts kJapaneseTexts = {
    .usage = "使い方: tarvel-batch INPUT_DIR OUTPUT_DIR [オプション]",
    .about = "INPUT_DIR 以下のすべての WAV ファイル（16ビット PCM、44.1kHz）を、最も大きい3秒間の\n"
             "RMS で測った一つの音圧にそろえ、OUTPUT_DIR 以下の同じ相対パスに書き出します。",
    .optionsHeading = "オプション:",
    .defaultLabel = "既定値",
    .exampleLabel = "例",
    .options = {{
        {"目標音圧（dB）。60～99（100dB はフルスケールの矩形波）。小数1桁に切り捨て", "89"},
        {"歪率制限（%）。0～20。小数3桁に切り捨て", "0.1"},
        {"歪率制限を有効にする", "無効"},
        {"自動トーンコントロールを無効にする", "有効"},
        {"クリップ波形の修復を無効にする", "有効"},
        {"既存の出力ファイルを上書きする", "無効（その行はスキップ）"},
        {"入力より古い出力ファイルがあっても続ける", "無効（端末では確認）"},
        {"使うコア数：同時に変換するファイル数（大きい順）。残りのファイルが少なくなると空いたコアも使う。行・順序・内容は -j 1 と同じ", "使用できる CPU コア数（CPU クォータの範囲内）"},
        {"行を FILE.json か FILE.csv に書く。- なら JSON を標準出力へ", "なし"},
        {"一時ファイルのフォルダ（既存で書き込み可能なこと）", "システムの一時フォルダ"},
        {"全ジョブ合計のメモリ（バイト、または K, M, G: 1024 の累乗）", "物理メモリの半分。それより低い cgroup の上限ならその 3/4"},
        {"読み込みと変換だけ行い、何も書かない", "無効"},
        {"ラウドネス（LUFS）とトゥルーピーク（dBTP）も測る", "無効"},
        {"入力の他のチャンク（LIST, bext, iXML, cue など）を出力に写す", "無効（46バイトのヘッダ）"},
        {"並べたファイルだけを変換（1行に1パス、INPUT_DIR からの相対）。- は標準入力", "すべての WAV ファイル"},
        {"リストの K, K+N, K+2N, ... 番目だけを変換（1 <= K <= N）", "1/1（全部）"},
        {"12列すべてを省略せずに表示", "端末に収まる列"},
        {"メッセージ・見出し・ヘルプの言語: en か ja", "LC_ALL, LC_MESSAGES, LANG による"},
        {"集計行だけを表示（表と進捗なし）", "無効"},
        {"このヘルプを表示して終了", "-"},
        {"バージョンを表示して終了", "-"},
    }},
    .version = "tarvel-batch {}",

    .wideHeaders = kColumnHeaders,
    .loudnessHeaders = {"入力LUFS", "入力dBTP", "出力LUFS", "出力dBTP"},
    .fittedHeaders = {"ファイル", "長さ", "入力dB", "出力dB", "歪率%", "修復%", "低域×", "高域×", "LUFS", "dBTP",
                      "結果"},
    .results = {},  // the engine's texts, as the window shows them

    .summary = "{}ファイル: OK {}、スキップ {}、失敗 {}",
    .notConverted = "、未変換 {}",
    .unreadOne = "、読めなかったパス 1",
    .unreadMany = "、読めなかったパス {}",
    .refusedOne = "、拒否したパス 1",
    .refusedMany = "、拒否したパス {}",
    .shard = "（分担 {}/{}）",
    .aborted = "（中断）",
    .dryRun = "。試行のため何も書いていません",
    .outputsIn = "。出力先 {}",
    .nothingConverted = "何も変換していません",

    .progress = "[{}/{}] 音声の{}%、実時間の{}倍、残り {}",
    .speedUnknown = "--",
    .etaUnknown = "--:--:--",

    .interrupted = "中断します: 読み書き中の処理を終えてから後片付けをします（すぐ終了するにはもう一度 Ctrl-C）",
    .stoppedAtOnce = "\ntarvel-batch: ただちに終了しました\n",
    .refusedOutput = "{} は書きません: フォルダの実体 {} が入力フォルダの中にあります",
    .notATerminal = "（端末ではありません: 続けるには --yes を指定してください）",
    .askSuffix = " [y/N] ",
    .notRead = "警告: 読めません: {}: {}",
    .inputNotFound = "入力フォルダが見つかりません: {}",
    .nestedFolders = "（出力フォルダを入力フォルダの中に置くことはできません。逆も同じです）",
    .reportProblem = "--report {}: 書き込めません（{}）",
    .reportNoFolder = "フォルダがありません",
    .reportFolderNotWritable = "フォルダに書き込めません",
    .reportIsFolder = "フォルダです",
    .reportNotWritable = "ファイルに書き込めません",
    .reportName = "--report: ファイル名は .json か .csv で終わるか、- （標準出力に JSON）にしてください",
    .reportWriteFailed = "{} を書き込めません",
    .tempNoFolder = "{} {}: フォルダがありません",
    .tempNotWritable = "{} {}: 書き込めません",
    .systemTemp = "一時フォルダ",
    .tempCreateFailed = "一時フォルダ {} を作れません",
    .badMemoryLimit = "{}: 0 から 1 PiB までのバイト数（K, M, G は 1024 の累乗）を指定してください: \"{}\"",
    .badJobs = "--jobs: 1 から 64 までの整数を指定してください: \"{}\"",
    .badShard = "--shard: K/N（1 <= K <= N）の形で指定してください: \"{}\"",
    .badLang = "--lang: en か ja を指定してください: \"{}\"",
    .missingFolders = "INPUT_DIR と OUTPUT_DIR を指定してください（--help を参照）",
    .unexpectedArgument = "不明な引数です: {}（--help を参照）",
    .usageError = "コマンドラインが正しくありません: {}（--help を参照）",
    .filesFromUnreadable = "--files-from {}: 読めません",
    .filesFromOutside = "--files-from: {} は INPUT_DIR の外なので変換しません",
    .filesFromLinkOut = "--files-from: {} はリンクで INPUT_DIR の外を指すので変換しません",
    .filesFromFolder = "--files-from: {} はフォルダなので変換しません",

    .targetRange = kTargetRangeMessage,
    .limitRange = kLimitRangeMessage,
    .staleQuestion = kStaleOutputQuestion,
    .sameFolder = kSameOutputFolderMessage,
};

}  // namespace tarvel::cli
