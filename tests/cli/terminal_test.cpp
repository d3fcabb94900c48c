// What a pseudo-terminal sees: the table within its width and the
// progress line on its stderr only.
#include <algorithm>

#include "cli/row_table.h"
#include "cli_harness.h"

namespace tarvel::cli_test {
namespace {

constexpr std::string_view kRedraw = "\r\x1b[K";

// What a terminal shows, line by line: each redraw replaces the line.
struct Screen {
  std::vector<std::string> lines;     // the lines that stay
  std::vector<std::string> progress;  // every progress line drawn
};

Screen Split(const std::string& output) {
  Screen screen;
  for (std::string line : Lines(output)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // the terminal's own CR before LF
    for (std::size_t at; (at = line.find(kRedraw)) != std::string::npos;) {
      if (at > 0) screen.progress.push_back(line.substr(0, at));
      line.erase(0, at + kRedraw.size());
    }
    screen.lines.push_back(line);
  }
  return screen;
}

// The line is redrawn whenever a row is done, so every count shows however
// fast the machine runs.
TEST_F(BatchCli, ProgressIsOneSteadyLineOnATerminalsStderrOnly) {
  for (int k = 0; k < 4; ++k) WriteWav(in / ("f" + std::to_string(k) + ".wav"), Tone(k, 5.0));
  const Result run = RunOnTerminal(TARVEL_BATCH_BINARY, {in.string(), out.string(), "-j", "1", "--no-tone"},
                                   dir.path(), 60);
  EXPECT_EQ(run.status, 0) << run.out;
  const Screen screen = Split(run.out);
  std::vector<int> counts;  // files done, as each line counts them
  for (const std::string& line : screen.progress) {
    ASSERT_EQ(line.rfind("[", 0), 0u) << line;
    counts.push_back(std::stoi(line.substr(1)));
    EXPECT_NE(line.find("/4] "), std::string::npos) << line;
    EXPECT_NE(line.find("% of audio, "), std::string::npos) << line;
    EXPECT_NE(line.find("x real time, ETA "), std::string::npos) << line;
    EXPECT_LE(cli::DisplayWidth(line), 59) << line;  // never wraps
  }
  EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end())) << run.out;  // never fewer
  for (int done = 1; done <= 4; ++done) {
    EXPECT_NE(std::find(counts.begin(), counts.end(), done), counts.end()) << done << " files done never shown";
  }
  EXPECT_EQ(screen.progress.back().rfind("[4/4] 100% of audio, ", 0), 0u) << screen.progress.back();
  ASSERT_EQ(screen.lines.size(), 6u) << run.out;  // header, four rows, summary: the progress is gone
  for (const std::string& line : screen.lines) EXPECT_EQ(line.find("% of audio"), std::string::npos) << line;
  for (int k = 0; k < 5; ++k) EXPECT_LE(cli::DisplayWidth(screen.lines[k]), 60) << screen.lines[k];
  EXPECT_EQ(screen.lines.back(), "4 files: 4 OK, 0 skipped, 0 failed; outputs in " + out.string());

  fs::remove_all(out);
  const Result quiet = RunOnTerminal(TARVEL_BATCH_BINARY, {in.string(), out.string(), "-j", "1", "-q"}, dir.path(), 60);
  EXPECT_EQ(quiet.out.find(kRedraw), std::string::npos) << quiet.out;
  fs::remove_all(out);
  const Result piped = Batch({in.string(), out.string(), "-j", "1"});
  EXPECT_EQ(piped.err, "");
}

// A long name is cut in the middle to fit the terminal.
TEST_F(BatchCli, TableFitsTheTerminalsWidth) {
  const std::string name = "a rather long name of a take recorded live at the summer festival.wav";
  WriteWav(in / "live" / name, Tone(0, 3.5));
  WriteWav(in / "曲名がとても長い日本語のファイルの名前です.wav", Tone(1, 3.5));
  const auto fits = [](const std::vector<std::string>& lines, int columns) {
    for (const auto& line : lines) {
      if (!line.starts_with("2 files")) {
        EXPECT_LE(cli::DisplayWidth(line), columns) << line;
      }
    }
  };
  for (const int columns : {56, 80, 100, 140}) {
    fs::remove_all(out);
    const Screen screen = Split(RunOnTerminal(TARVEL_BATCH_BINARY, {in.string(), out.string()}, dir.path(), columns).out);
    ASSERT_EQ(screen.lines.size(), 4u);
    fits(screen.lines, columns);
    EXPECT_EQ(screen.lines[1].rfind("live/a", 0), 0u) << screen.lines[1];
    EXPECT_NE(screen.lines[1].find("..."), std::string::npos) << screen.lines[1];
    EXPECT_NE(screen.lines[1].find("al.wav "), std::string::npos) << screen.lines[1];
    EXPECT_NE(screen.lines[1].find(" OK"), std::string::npos) << screen.lines[1];
    EXPECT_NE(screen.lines[0].find("out dB"), std::string::npos) << screen.lines[0];
    if (columns >= 100) {
      for (const char* header : {"h:mm:ss", "in dB", "dist %", "repair %", "low ×", "high ×"}) {
        EXPECT_NE(screen.lines[0].find(header), std::string::npos) << header;
      }
    }
  }
}

}  // namespace
}  // namespace tarvel::cli_test
