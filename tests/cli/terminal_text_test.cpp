/*
 * Checks that control characters, a bidi override and malformed UTF-8 come out as visible escapes,
 * while other text, backslashes included, passes unchanged.
 */
#include "cli/terminal_text.h"

#include <gtest/gtest.h>

namespace tarvel::cli {
namespace {

TEST(TerminalText, EscapesWhatATerminalWouldActOnAndKeepsTheRest) {
  // Some literals are split because a hex escape takes in every hex digit that follows, such as
  // the 2 of 2J. The name with a nul needs its length, or it would end there.
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"plain song.wav", "plain song.wav"},
      {"曲 é ü ｱ.wav", "曲 é ü ｱ.wav"},
      {"a\x1b]0;title\x07.wav", "a\\x1b]0;title\\x07.wav"},
      {"tab\tnew\nline\rcr\x7f", "tab\\tnew\\nline\\rcr\\x7f"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"c1 \xc2\x9b" "2J", "c1 \\u009b2J"},            // CSI as a code point
      {"bidi \xe2\x80\xae" "vaw.exe", "bidi \\u202evaw.exe"},
      {"raw \x9b" "2J", "raw \\x9b2J"},                 // CSI as a lone byte
      {"cut \xe6\x9b", "cut \\xe6\\x9b"},
      {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
      {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
      {"back\\slash", "back\\slash"},
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalText(c.name), c.shown) << c.shown;
}

}  // namespace
}  // namespace tarvel::cli
