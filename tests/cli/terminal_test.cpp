// What a terminal and a pipe see: the table within the width, the
// progress line on a terminal's stderr only, rows as they finish in list
// order, and a reader that goes away.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A long name is cut in the middle to fit; --wide shows every column whole.
TEST_F(BatchCli, TableFitsTheWidthAndWideShowsEverything) {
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
  // Not a terminal: 100 columns, or COLUMNS.
  fits(Lines(Batch({in.string(), (dir / "p").string()}).out), 100);
  launch.env = {"COLUMNS=64"};
  fits(Lines(Batch({in.string(), (dir / "q").string()}).out), 64);
  const Result wide = Batch({in.string(), (dir / "r").string(), "--wide"});
  const auto lines = Lines(wide.out);
  ASSERT_EQ(lines.size(), 4u);
  for (const char* header : {"file", "length", "input time", "in dB", "output time", "out dB", "distortion %",
                             "repair %", "result", "subfolder", "low gain ×", "high gain ×"}) {
    EXPECT_NE(lines[0].find(header), std::string::npos) << header;
  }
  EXPECT_NE(lines[1].find(name), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("曲名がとても長い日本語のファイルの名前です.wav"), std::string::npos) << lines[2];
}

// Reads what `fd` gives up to the next newline.
std::string ReadLine(int fd) {
  std::string line;
  char c = 0;
  while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

// A row is printed once it and every row before it are done, and a pipe
// gets it then, not at the end.
TEST_F(BatchCli, RowsComeAsTheyFinishInListOrder) {
  WriteWav(in / "a.wav", Tone(0, 40.0));  // the others finish before it on the other lane
  for (const char* name : {"b.wav", "c.wav", "d.wav"}) WriteWav(in / name, Tone(1, 3.5));
  const Result parallel = Batch({in.string(), out.string(), "-j", "2"});
  const auto lines = Lines(parallel.out);
  ASSERT_EQ(lines.size(), 6u) << parallel.out;
  for (int k = 0; k < 4; ++k) EXPECT_EQ(lines[k + 1].rfind(std::string(1, static_cast<char>('a' + k)) + ".wav", 0), 0u);

  // Held once the second row is read, the run cannot end: the first row is
  // in the pipe before it does.
  fs::remove_all(out);
  Holds holds(dir / "holds");
  launch.env = {holds.Env()};
  int pipe[2];
  ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
  launch.stdoutFd = pipe[1];
  const Child child = StartProgram(TARVEL_BATCH_BINARY, {in.string(), out.string(), "-j", "1"}, dir.path(), launch);
  ::close(pipe[1]);
  ASSERT_TRUE(holds.WaitFor({0}));
  holds.Release(0);
  ASSERT_TRUE(holds.WaitFor({1}));
  EXPECT_EQ(ReadLine(pipe[0]).rfind("file", 0), 0u);
  EXPECT_EQ(ReadLine(pipe[0]).rfind("a.wav", 0), 0u);
  holds.ReleaseAll();
  std::string rest;
  for (std::string line; !(line = ReadLine(pipe[0])).empty();) rest += line + "\n";
  ::close(pipe[0]);
  EXPECT_EQ(FinishProgram(child).status, 0);
  EXPECT_NE(rest.find("4 files: 4 OK"), std::string::npos) << rest;
}

// `tarvel-batch in out | head -1`: the reader goes, the run stops as after
// Ctrl-C, cleans up, and says nothing more.
TEST_F(BatchCli, ClosedStandardOutputStopsTheRunCleanly) {
  for (int k = 0; k < 5; ++k) WriteWav(in / ("f" + std::to_string(k) + ".wav"), Tone(k, 30.0));
  const fs::path temp = dir / "temp";
  fs::create_directories(temp);
  int pipe[2];
  ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
  launch.stdoutFd = pipe[1];
  const Child child = StartProgram(TARVEL_BATCH_BINARY,
                                   {in.string(), out.string(), "-j", "1", "--temp-dir", temp.string(),
                                    "--memory-limit", "1K", "--report", (dir / "r.json").string()},
                                   dir.path(), launch);
  ::close(pipe[1]);
  EXPECT_EQ(ReadLine(pipe[0]).rfind("file", 0), 0u);
  ::close(pipe[0]);  // head -1 has its line
  const Result run = FinishProgram(child);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_LE(Lines(run.err).size(), 1u) << run.err;
  EXPECT_TRUE(fs::is_empty(temp)) << ::testing::PrintToString(Names(temp));
  for (const auto& name : Names(out)) EXPECT_TRUE(name.ends_with(".wav")) << "left behind: " << name;
  const auto rows = ReadJson(dir / "r.json")["rows"];
  EXPECT_EQ(rows.back()["status"], "not_converted");
  EXPECT_EQ(ReadJson(dir / "r.json")["summary"]["aborted"], true);
}

}  // namespace
}  // namespace tarvel::cli_test
