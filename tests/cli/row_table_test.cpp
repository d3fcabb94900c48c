#include "cli/row_table.h"

#include <gtest/gtest.h>

#include <set>

#include "batch/batch_texts.h"
#include "cli/progress_meter.h"
#include "cli/result_status.h"

namespace tarvel::cli {
namespace {

TEST(RowTable, TextsAreCutToTheirWidthByDisplayColumns) {
  const struct {
    std::string text;
    int width;
    std::string middle, end;
  } cases[] = {
      {"short.wav", 12, "short.wav", "short.wav"},
      {"abcdefghijklmnop.wav", 13, "abcde...p.wav", "abcdefghij..."},
      {"曲名曲名曲名曲名.wav", 12, "曲名....wav", "曲名曲名..."},  // wide characters are never split
      {"曲名曲名曲名曲名.wav", 13, "曲名...名.wav", "曲名曲名曲..."},
      {"ｱｲｳｴｵｶｷｸｹｺ.wav", 10, "ｱｲｳｴ...wav", "ｱｲｳｴｵｶｷ..."},
      {"abcdef", 3, "...", "..."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FitMiddle(c.text, c.width), c.middle) << c.text;
    EXPECT_EQ(FitEnd(c.text, c.width), c.end) << c.text;
    EXPECT_LE(DisplayWidth(FitMiddle(c.text, c.width)), c.width) << c.text;
  }
}

TEST(RowTable, EveryLineFitsItsWidthInBothLanguages) {
  FileRow row;
  row.cells = {"a long long long long long long long long name.wav", "0:03:25", "", "82.3", "", "89.0", "12.345",
               "0.0123", kSubfolderFailedText, "live/2007/", "3.0", "1.0"};
  const LoudnessCells loudness{"-14.0", "-1.0", "-9.5", "-0.3"};
  for (const Texts* texts : {&kEnglishTexts, &kJapaneseTexts}) {
    for (const bool withLoudness : {false, true}) {
      for (int width = 56; width <= 200; width += 12) {
        const RowTable table(*texts, false, withLoudness, width);
        EXPECT_LE(DisplayWidth(table.Header()), width) << table.Header();
        const std::string line = table.Line(row, loudness);
        EXPECT_LE(DisplayWidth(line), width) << line;
        EXPECT_EQ(line.find("89.0") != std::string::npos, true) << line;  // the output level stays
      }
    }
  }
}

TEST(ProgressMeter, CountsAudioSpeedAndTimeLeft) {
  using namespace std::chrono_literals;
  const auto start = ProgressMeter::Clock::time_point{};
  ProgressMeter meter({1764000, 1764000, 3528000}, start);  // 10 s, 10 s and 20 s of audio
  const auto percent = [](int) { return 50; };
  EXPECT_EQ(meter.Line(kEnglishTexts, percent, start + 500ms), "[0/3] 0% of audio, --x real time, ETA --:--:--");
  meter.RowDone(0);  // skipped: counted as done, but not in the speed
  meter.RowOnLane(1, 0);
  EXPECT_EQ(meter.Line(kEnglishTexts, percent, start + 2s), "[1/3] 37% of audio, 2.5x real time, ETA 0:00:10");
  meter.RowDone(1);
  meter.RowOnLane(2, 0);
  EXPECT_EQ(meter.Line(kJapaneseTexts, percent, start + 4s), "[2/3] 音声の75%、実時間の5.0倍、残り 0:00:02");
}

TEST(ResultStatus, OneWordForEachTextAndBack) {
  std::set<std::string> words, texts;
  for (const StatusEntry& entry : StatusTable()) {
    EXPECT_TRUE(words.insert(entry.word).second) << entry.word;
    EXPECT_TRUE(texts.insert(entry.text).second) << entry.text;
    EXPECT_EQ(StatusOf(entry.text), entry.status) << entry.word;
    EXPECT_NE(kEnglishTexts.results[entry.status], nullptr) << entry.word;
  }
  EXPECT_EQ(StatusWord(StatusOf("a text no part of the engine writes")), std::string("failed"));
  EXPECT_EQ(ShownResult(kEnglishTexts, "a new text"), "a new text");
  EXPECT_EQ(ShownResult(kJapaneseTexts, kSkipSameNameText), kSkipSameNameText);
}

}  // namespace
}  // namespace tarvel::cli
