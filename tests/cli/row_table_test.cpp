/*
 * Checks the text the command line shows, using fixed values in place of a terminal, files or a
 * running clock: cutting by display columns, table lines kept within a width, progress figures and
 * outcome texts. Only the progress test depends on call order, since each line it expects builds
 * on the rows reported before it.
 */
#include "cli/row_table.h"

#include <gtest/gtest.h>

#include <set>

#include "cli/progress_meter.h"
#include "cli/result_status.h"
#include "texts/face_texts.h"

namespace tarvel::cli {
namespace {

TEST(RowTable, TextsAreCutToTheirWidthByDisplayColumns) {
  // At width 13 the dots leave 10 columns, 5 for each end. At width 10 they leave 7, of which the
  // head gets 4 and the tail 3. A head of 5 columns holds only two wide characters, and the tail
  // may use the column left over.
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
  row.cells = {"a long long long long long long long long name.wav", "0:03:25", "", "", "", "", "", "", "", "live/2007/",
               "", ""};
  row.figures = {82.3, 89.0, 12.345, 0.0123, 3.0, 1.0};
  row.outcome = Outcome::SubfolderFailed;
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
  // Row 0 counts with its 10 s and row 1 with half of its own, so 15 of 40 s is 37.5%, shown as
  // 37%. The speed takes only the 5 s converted in 2 s, and at 2.5x the 25 s left need 10 s.
  EXPECT_EQ(meter.Line(kEnglishTexts, percent, start + 2s), "[1/3] 37% of audio, 2.5x real time, ETA 0:00:10");
  meter.RowDone(1);
  meter.RowOnLane(2, 0);
  // Now 30 of 40 s are done. Without the skipped 10 s, 20 s of audio took 4 s, and at 5.0x the
  // last 10 s need 2 s.
  EXPECT_EQ(meter.Line(kJapaneseTexts, percent, start + 4s), "[2/3] 音声の75%、実時間の5.0倍、残り 0:00:02");
}

// Every outcome has a text of its own in each language and a word of its
// own, so that a report or a table never merges two of them.
TEST(ResultStatus, EveryOutcomeHasItsOwnTextsAndWord) {
  std::set<std::string> words, window, english;
  for (const OutcomeTexts& entry : AllOutcomeTexts()) {
    EXPECT_TRUE(words.insert(entry.word).second) << entry.word;
    EXPECT_TRUE(window.insert(entry.window).second) << entry.word;
    EXPECT_TRUE(english.insert(entry.english).second) << entry.word;
    EXPECT_STREQ(StatusWord(entry.outcome), entry.word);
    EXPECT_STREQ(ShownResult(kEnglishTexts, entry.outcome), entry.english);
    EXPECT_STREQ(ShownResult(kJapaneseTexts, entry.outcome), entry.window);
  }
  // The word for a row without an outcome must not belong to a real outcome.
  EXPECT_FALSE(words.contains("not_converted"));
  EXPECT_STREQ(StatusWord(std::nullopt), "not_converted");
  EXPECT_STREQ(ShownResult(kEnglishTexts, std::nullopt), "");
}

}  // namespace
}  // namespace tarvel::cli
