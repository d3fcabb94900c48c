// What a pipe or a file sees: the table at a fixed width, rows as they
// finish in list order, and a reader that goes away.
#include "cli/row_table.h"
#include "cli_harness.h"

namespace tarvel::cli_test {
namespace {

// Not a terminal: 100 columns, or COLUMNS; --wide shows every column whole.
TEST_F(BatchCli, TableWidthWithoutATerminalAndWideShowsEverything) {
  const std::string name = "a rather long name of a take recorded live at the summer festival.wav";
  WriteWav(in / "live" / name, Tone(0, 3.5));
  WriteWav(in / fs::path(u8"曲名がとても長い日本語のファイルの名前です.wav"), Tone(1, 3.5));
  const auto fits = [](const std::vector<std::string>& lines, int columns) {
    for (const auto& line : lines) {
      if (!line.starts_with("2 files")) {
        EXPECT_LE(cli::DisplayWidth(line), columns) << line;
      }
    }
  };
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
  Pipe pipe = OpenPipe();
  launch.stdoutFd = pipe.write;
  const Child child = StartProgram(TARVEL_BATCH_BINARY, {in.string(), out.string(), "-j", "1"}, dir.path(), launch);
  CloseEnd(pipe.write);
  ASSERT_TRUE(holds.WaitFor({0}));
  holds.Release(0);
  ASSERT_TRUE(holds.WaitFor({1}));
  EXPECT_EQ(ReadLine(pipe.read).rfind("file", 0), 0u);
  EXPECT_EQ(ReadLine(pipe.read).rfind("a.wav", 0), 0u);
  holds.ReleaseAll();
  std::string rest;
  for (std::string line; !(line = ReadLine(pipe.read)).empty();) rest += line + "\n";
  CloseEnd(pipe.read);
  EXPECT_EQ(FinishProgram(child).status, 0);
  EXPECT_NE(rest.find("4 files: 4 OK"), std::string::npos) << rest;
}

// `tarvel-batch in out | head -1`: the reader goes, the run stops as after
// Ctrl-C, cleans up, and says nothing more.
TEST_F(BatchCli, ClosedStandardOutputStopsTheRunCleanly) {
  for (int k = 0; k < 5; ++k) WriteWav(in / ("f" + std::to_string(k) + ".wav"), Tone(k, 30.0));
  const fs::path temp = dir / "temp";
  fs::create_directories(temp);
  Pipe pipe = OpenPipe();
  launch.stdoutFd = pipe.write;
  const Child child = StartProgram(TARVEL_BATCH_BINARY,
                                   {in.string(), out.string(), "-j", "1", "--temp-dir", temp.string(),
                                    "--memory-limit", "1K", "--report", (dir / "r.json").string()},
                                   dir.path(), launch);
  CloseEnd(pipe.write);
  EXPECT_EQ(ReadLine(pipe.read).rfind("file", 0), 0u);
  CloseEnd(pipe.read);  // head -1 has its line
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
