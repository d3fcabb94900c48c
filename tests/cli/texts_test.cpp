// Languages, --help, --version, -n, and the README's tables that must
// agree with the program.
#include <algorithm>

#include "cli/result_status.h"
#include "texts/face_texts.h"
#include "cli_harness.h"

namespace tarvel::cli_test {
namespace {

// The locale chooses the language, --lang overrides it; the report
// carries the result texts as they are in either.
TEST_F(BatchCli, LanguageFollowsTheLocaleAndLangOverridesIt) {
  WriteWav(in / "a.wav", Tone(0, 3.5));
  // This run writes the output, so every run below finds it and skips the file. That gives each
  // case the same single row, whose result text differs between the languages.
  ASSERT_EQ(Batch({in.string(), out.string(), "-q"}).status, 0);
  // LC_ALL outranks LC_MESSAGES, which outranks LANG, and an empty LC_ALL counts as unset. With
  // LC_MESSAGES=C the Japanese LANG is therefore not consulted. The option is tried both as two
  // arguments and joined by an equals sign.
  const struct {
    std::vector<std::string> env;
    std::vector<std::string> args;
    bool japanese;
  } cases[] = {
      {{"LC_ALL=ja_JP.UTF-8"}, {}, true},
      {{"LC_ALL=", "LC_MESSAGES=ja_JP.UTF-8", "LANG=en_US.UTF-8"}, {}, true},
      {{"LC_ALL=", "LANG=ja_JP.UTF-8"}, {}, true},
      {{"LC_ALL=", "LC_MESSAGES=C", "LANG=ja_JP.UTF-8"}, {}, false},
      {{"LC_ALL=en_US.UTF-8", "LANG=ja_JP.UTF-8"}, {}, false},
      {{"LC_ALL=ja_JP.UTF-8"}, {"--lang", "en"}, false},
      {{}, {"--lang=ja"}, true},
      {{}, {}, false},
  };
  for (const auto& c : cases) {
    launch.env = c.env;
    std::vector<std::string> args{in.string(), out.string(), "--report", (dir / "r.json").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result run = Batch(args);
    const std::string what = ::testing::PrintToString(c.env) + ::testing::PrintToString(c.args);
    EXPECT_EQ(run.status, 0) << what << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    // Header, one row and summary. The check must end the test on failure, because the lines are
    // indexed below.
    ASSERT_EQ(lines.size(), 3u) << what << run.out;
    if (c.japanese) {
      EXPECT_EQ(lines[0].rfind("ファイル ", 0), 0u) << what << lines[0];
      EXPECT_NE(lines[1].find("スキップ（同一名ファイル有り）"), std::string::npos) << what << lines[1];
      EXPECT_EQ(lines[2], "1ファイル: OK 0、スキップ 1、失敗 0。出力先 " + out.string()) << what;
    } else {
      EXPECT_EQ(lines[0].rfind("file ", 0), 0u) << what << lines[0];
      EXPECT_NE(lines[1].find("skipped (exists)"), std::string::npos) << what << lines[1];
      EXPECT_EQ(lines[2], "1 files: 0 OK, 1 skipped, 0 failed; outputs in " + out.string()) << what;
    }
    // Checked outside the branch: a run with an English table still reports the Japanese result
    // text.
    EXPECT_EQ(ReadJson(dir / "r.json")["rows"][0]["result"], "スキップ（同一名ファイル有り）") << what;
  }
}

// One option of --help: its names, meaning, default and example.
struct HelpOption {
  std::string shown, meaning, defaultValue, example;
};

// Takes an option to be three lines in a row: the names after two spaces and a dash, the meaning
// indented by six, then the default and example under the given labels. Anything of another shape
// is passed over silently, so callers have to compare the names or the count to notice a loss.
std::vector<HelpOption> HelpOptions(const std::string& help, const std::string& defaultLabel,
                                    const std::string& exampleLabel) {
  std::vector<HelpOption> options;
  const std::vector<std::string> lines = Lines(help);
  const std::string figuresStart = "      " + defaultLabel + ": ", exampleStart = "; " + exampleLabel + ": ";
  // Written as i + 2 < size because size() - 2 would wrap around for a text of fewer than two
  // lines.
  for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
    const std::string& figures = lines[i + 2];
    const std::size_t example = figures.find(exampleStart);
    if (!lines[i].starts_with("  -") || !figures.starts_with(figuresStart) || example == std::string::npos) continue;
    // For a third line of "      default: 4; example: -j 4" the label takes 15 characters and the
    // separator is found at 16, so the default is the one character at 15. The separator is 11
    // long, so the example starts at 27.
    options.push_back({lines[i].substr(2), lines[i + 1].substr(6),
                       figures.substr(figuresStart.size(), example - figuresStart.size()),
                       figures.substr(example + exampleStart.size())});
  }
  return options;
}

TEST_F(BatchCli, HelpVersionAndTheShortDryRun) {
  const Result help = Batch({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: tarvel-batch INPUT_DIR OUTPUT_DIR [options]\n", 0), 0u) << help.out;
  const auto options = HelpOptions(help.out, "default", "example");
  std::vector<std::string> shown;
  for (const auto& option : options) shown.push_back(option.shown);
  // Order counts as well as names, so an option added or moved in the help needs the same change
  // here.
  EXPECT_EQ(shown, (std::vector<std::string>{"--target DB", "--limit PERCENT", "--limiter", "--no-tone",
                                             "--no-repair", "--overwrite", "--yes", "--jobs N, -j N",
                                             "--report FILE", "--temp-dir DIR", "--memory-limit SIZE",
                                             "--dry-run, -n", "--loudness", "--keep-chunks", "--files-from FILE",
                                             "--shard K/N", "--wide", "--lang LANG", "--quiet, -q", "--help, -h",
                                             "--version"}));
  // Help wins over an unknown option after it, instead of ending in a usage error.
  EXPECT_EQ(Batch({"-h", "--bogus"}).out, help.out);
  const Result japanese = Batch({"--help", "--lang", "ja"});
  // Only the count can be compared, since the meanings are translated. Help left in English would
  // give 0 here, as its labels would not match.
  EXPECT_EQ(HelpOptions(japanese.out, "既定値", "例").size(), options.size()) << japanese.out;

  const Result version = Batch({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("tarvel-batch ") + TARVEL_PROJECT_VERSION + "\n");

  WriteWav(in / "a.wav", Tone(0, 3.5));
  const Result dry = Batch({in.string(), out.string(), "-n"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_NE(dry.out.find("1 files: 1 OK, 0 skipped, 0 failed; dry run, nothing written"), std::string::npos);
  // The runs before this one only print help or the version, so an output folder here could only
  // come from the dry run.
  EXPECT_FALSE(fs::exists(out));
}

// The lines of the README table that follows `marker`.
std::vector<std::string> ReadmeTable(const std::string& marker) {
  // The marker has to be a whole line with the table directly below it; a blank line between them
  // gives an empty table. A missing marker gives one too, and the loop then must not step past the
  // end.
  const std::vector<std::string> lines = Lines(ReadText(TARVEL_README));
  const auto at = std::find(lines.begin(), lines.end(), marker);
  std::vector<std::string> table;
  for (auto line = at == lines.end() ? at : std::next(at); line != lines.end() && line->starts_with("|"); ++line) {
    table.push_back(*line);
  }
  return table;
}

// One string in place of a vector lets a failed comparison show the lines that differ.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

TEST(Readme, OptionsTableIsTheHelp) {
  testing::TempDir dir;
  const Result help = RunProgram(TARVEL_BATCH_BINARY, {"--help"}, dir.path());
  // The table is rebuilt from the English help, so the help is the source and the README follows
  // it. On failure the message prints the whole table, ready to be pasted in.
  std::vector<std::string> expected{"| option | meaning | default | example |", "|---|---|---|---|"};
  for (const auto& option : HelpOptions(help.out, "default", "example")) {
    expected.push_back("| `" + option.shown + "` | " + option.meaning + " | " + option.defaultValue + " | `" +
                       option.example + "` |");
  }
  EXPECT_EQ(Joined(ReadmeTable("<!-- options: the same as tarvel-batch --help (tests/cli/texts_test.cpp) -->")),
            Joined(expected))
      << "README.md's table of options should read:\n"
      << Joined(expected);
}

TEST(Readme, StatusTableListsEveryWord) {
  std::vector<std::string> words, listed;
  for (const OutcomeTexts& entry : AllOutcomeTexts()) {
    // Only the window plays files or hands the writer an empty path.
    if (entry.outcome == Outcome::SkippedPlaying || entry.outcome == Outcome::BadPath) continue;
    words.push_back(entry.word);
    // The word for rows without an outcome is not in the list of outcomes, so it is added here,
    // right after the aborted one, where the README has to list it too.
    if (entry.outcome == Outcome::Aborted) words.push_back(cli::StatusWord(std::nullopt));
  }
  for (const std::string& line : ReadmeTable("<!-- status words: every one tarvel-batch writes (tests/cli/texts_test.cpp) -->")) {
    // The heading and separator rows have no backquote after the bar and drop out. In "| `ok` |"
    // the closing backquote is at 5, so two characters from 3 give ok.
    if (line.starts_with("| `")) listed.push_back(line.substr(3, line.find('`', 3) - 3));
  }
  // Compares order too: the README keeps the order of the outcome list.
  EXPECT_EQ(listed, words);
}

}  // namespace
}  // namespace tarvel::cli_test
