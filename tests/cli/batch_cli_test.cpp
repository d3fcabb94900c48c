// tarvel-batch as a whole: conversion, usage errors, stale outputs,
// concurrent runs and names a spreadsheet would take for a formula.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>

#include "cli_harness.h"

namespace tarvel::cli_test {
namespace {

using testing::TempDir;

// Each Batch call blocks until the process has ended, so files and captured output can be read
// straight after it. The first run converts and the second meets its outputs.
TEST_F(BatchCli, ConvertsPrintsTheTableAndWritesReports) {
  MakeFolder();
  const Result run = Batch({in.string(), out.string(), "--report", (dir / "rows.json").string(), "--jobs", "2"});
  EXPECT_EQ(run.status, 1) << run.err;  // the 8-bit file fails
  // rfind with position 0 can match only at the very start, so this asks whether the first line is
  // the table's header.
  EXPECT_EQ(Lines(run.out).front().rfind("file ", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("4 files: 3 OK, 0 skipped, 1 failed; outputs in " + out.string()), std::string::npos)
      << run.out;

  // ReadJson keeps the keys in the order the report wrote them, which the key comparison below
  // depends on.
  const auto rows = ReadJson(dir / "rows.json")["rows"];
  ASSERT_EQ(rows.size(), 4u);
  const std::vector<std::string> keys{"file", "length", "input_time", "input_db", "output_time", "output_db",
                                      "distortion", "repair", "result", "subfolder", "low_gain", "high_gain"};
  std::vector<std::string> names;
  for (const auto& row : rows) {
    std::vector<std::string> rowKeys;
    for (const auto& [key, value] : row.items()) rowKeys.push_back(key);
    // Cuts the row to the twelve leading columns, so further keys such as status may follow them.
    // A row with fewer keys is padded with empty strings and then fails the comparison.
    rowKeys.resize(keys.size());
    EXPECT_EQ(rowKeys, keys);
    // The subfolder cell carries its own trailing separator and is empty for files at the top, so
    // plain joining gives "album/Song.WAV" or "top.wav".
    names.push_back(row["subfolder"].get<std::string>() + row["file"].get<std::string>());
    EXPECT_NE(run.out.find(row["file"].get<std::string>()), std::string::npos);
    if (row["result"] == "OK") {
      EXPECT_FALSE(row["output_db"].get<std::string>().empty());
      EXPECT_FALSE(row["output_time"].get<std::string>().empty());
      EXPECT_TRUE(fs::is_regular_file(out / row["subfolder"].get<std::string>() / row["file"].get<std::string>()));
    }
  }
  const std::string album = "album" + kSeparator;
  // The names are compared unsorted, so this checks the row order too. It ignores case: by byte
  // value "Song.WAV" would come before "eight-bit.wav".
  EXPECT_EQ(names, (std::vector<std::string>{album + "eight-bit.wav", album + "mono.wav", album + "Song.WAV", "top.wav"}));
  // Row 0 is the 8-bit file. A row that fails still reports a length, and the check below makes
  // sure it leaves no output behind.
  EXPECT_EQ(rows[0]["length"], "0:00:00");
  EXPECT_NE(rows[0]["result"], "OK");
  EXPECT_FALSE(fs::exists(out / "album" / "eight-bit.wav"));

  // The same run again: converted rows are skipped, the CSV says so.
  const Result again = Batch({in.string(), out.string(), "--quiet", "--report", (dir / "rows.csv").string()});
  // The whole of stdout is compared, so --quiet must leave nothing but the summary. The failed
  // file left no output to skip, so it is tried again and fails again.
  EXPECT_EQ(again.out, "4 files: 0 OK, 3 skipped, 1 failed; outputs in " + out.string() + "\n");
  // ReadText opens in binary mode and getline strips only the "\n", so every line read here still
  // ends in "\r".
  std::istringstream csv(ReadText(dir / "rows.csv"));
  std::string line;
  std::getline(csv, line);
  EXPECT_EQ(line, "file,length,input_time,input_db,output_time,output_db,distortion,repair,result,subfolder,low_gain,"
                  "high_gain,status\r");
  // Two reads pass over eight-bit.wav, the first data row, and stop at mono.wav, which the first
  // run converted and this one skips.
  std::getline(csv, line);
  std::getline(csv, line);
  // The result cell is matched with the commas around it and the subfolder after it, so the text
  // must fill that cell exactly. The status column at the end gives the same outcome as a plain
  // word.
  EXPECT_NE(line.find(",スキップ（同一名ファイル有り）," + album + ","), std::string::npos) << line;
  EXPECT_TRUE(line.ends_with(",skipped_exists\r")) << line;

  // With the one failing input gone, the exit status drops from 1 to 0: a skip does not count as a
  // failure.
  fs::remove(in / "album" / "eight-bit.wav");
  EXPECT_EQ(Batch({in.string(), out.string(), "-q"}).status, 0);  // all skipped
}

// Status 2 stands for a refused command line or setting, apart from status 1, which a run with a
// failed row gives.
TEST_F(BatchCli, RejectsBadUsageAndSettings) {
  MakeFolder();
  // The folder's name ends in .csv so that it passes the check of the report's extension and is
  // refused only for being a folder.
  fs::create_directories(dir / "folder.csv");
  // Serves both as an output path that is a file and as a parent under which no folder can be
  // made. The temporary stream closes at the end of the statement, before any run starts.
  std::ofstream(dir / "a-file") << "x";
  // Each message is a fragment that stderr must contain. Several values lie just past a limit:
  // 99.01 for 99, 20.0001 for 20, and 0 and 65 for 1 to 64 jobs. The input folder followed by "."
  // and an empty part is another spelling of the same folder, so comparing the two paths as text
  // would not catch it. The limit 2000000000000000 would fit in 64 bits and is refused all the
  // same.
  const std::vector<UsageCase> cases = {
      {{}, "INPUT_DIR"},
      {{in.string(), out.string(), "--target", "abc"}, "the target level must be from 60 to 99 dB"},
      {{in.string(), out.string(), "--target", "99.01"}, "the target level must be from 60 to 99 dB"},
      {{in.string(), out.string(), "--limit", "20.0001"}, "the distortion limit must be from 0 to 20 percent"},
      {{in.string(), (in / "." / "").string()}, "the output folder must differ from the input folder"},
      {{in.string(), out.string(), "--target", "abc", "--lang", "ja"}, "目標音圧は60～99dBの範囲としてください"},
      {{in.string(), out.string(), "--limit", "-1", "--lang=ja"}, "歪率制限は0～20の範囲としてください"},
      {{in.string(), in.string(), "--lang", "ja"}, "出力パスは入力パスとは別にして下さい"},
      {{in.string(), out.string(), "--jobs", "65"}, "--jobs: expected a whole number from 1 to 64, got \"65\""},
      {{in.string(), out.string(), "--jobs", "two"}, "--jobs: expected a whole number"},
      {{in.string(), out.string(), "--bogus"}, "unexpected argument: --bogus"},
      {{in.string(), out.string(), "extra"}, "unexpected argument: extra"},
      {{in.string(), out.string(), "--lang", "fr"}, "--lang: expected en or ja, got \"fr\""},
      {{in.string(), (in / "album" / "out").string()}, "must not be inside"},
      {{(in / "album").string(), in.string()}, "must not be inside"},
      {{in.string(), out.string(), "--report", "rows.txt"}, ".json or .csv"},
      {{in.string(), out.string(), "--jobs", "0"}, "jobs"},
      {{(dir / "missing").string(), out.string()}, "input folder not found"},
      {{in.string(), out.string(), "--report", (dir / "missing" / "r.json").string()},
       "--report " + (dir / "missing" / "r.json").string() + ": cannot be written, its folder does not exist"},
      {{in.string(), out.string(), "--report", (in / "top.wav" / "r.json").string()}, "its folder does not exist"},
      {{in.string(), out.string(), "--report", (dir / "folder.csv").string()}, "cannot be written, it is a folder"},
      {{in.string(), out.string(), "--temp-dir", (dir / "missing").string()},
       "--temp-dir " + (dir / "missing").string() + ": no such folder"},
      {{in.string(), out.string(), "--temp-dir", (in / "top.wav").string()}, "no such folder"},
      {{in.string(), out.string(), "--memory-limit", "-5"}, "--memory-limit: expected a number of bytes"},
      {{in.string(), out.string(), "--memory-limit=-1"}, "--memory-limit: expected a number of bytes"},
      {{in.string(), out.string(), "--memory-limit", "lots"}, "--memory-limit: expected a number of bytes"},
      {{in.string(), out.string(), "--memory-limit", "1e9"}, "--memory-limit: expected a number of bytes"},
      {{in.string(), out.string(), "--memory-limit", "99999999999999999999999"}, "--memory-limit"},
      {{in.string(), out.string(), "--memory-limit", "2000000000000000"}, "--memory-limit"},
      // Caught before the work, not as a failed row after each file.
      {{in.string(), (dir / "a-file").string()}, "output folder " + (dir / "a-file").string() + ": it is a file"},
      {{in.string(), (dir / "a-file" / "out").string()}, "output folder " + (dir / "a-file" / "out").string() +
                                                             ": cannot be made"},
      {{in.string(), (dir / "a-file" / "out").string(), "-n"}, ": cannot be made"},
  };
  ExpectUsageErrors(cases);
  // One check covers every case above, since none of the refused runs may have made the output
  // folder.
  EXPECT_FALSE(fs::exists(out));
  // An empty temp variable means the system's default; one that is no folder is named.
  launch.env = {kTempVariable + "="};
  // The empty setting takes the place of the harness's own temporary folder, because an extra
  // variable replaces the fixed one of that name. The dry run keeps the output folder unmade for
  // the checks that follow.
  const Result emptyTemp = Batch({in.string(), out.string(), "-n", "-q"});
  EXPECT_EQ(emptyTemp.status, 1) << emptyTemp.err;  // the 8-bit file fails
  // The failed row shows only in the exit status here, so any text on stderr would be a complaint
  // about the empty variable.
  EXPECT_EQ(emptyTemp.err, "");
  launch.env = {kTempVariable + "=" + (dir / "missing").string()};
  const Result missingTemp = Batch({in.string(), out.string()});
  EXPECT_EQ(missingTemp.status, 2);
  // The whole of stderr is compared: the message must name the variable, where the same mistake in
  // the option names --temp-dir.
  EXPECT_EQ(missingTemp.err, kTempVariable + " " + (dir / "missing").string() + ": no such folder\n");
  EXPECT_FALSE(fs::exists(out));
  // The environment's limit is checked as the option is, where it is used.
  for (const char* bad : {"abc", "-1", "8GB"}) {
    // Assigning replaces the whole list, so the bad temporary folder set earlier is gone and only
    // the memory limit can cause the refusal.
    launch.env = {std::string("TARVEL_MEMORY_LIMIT=") + bad};
    // No dry run here: it is the refusal alone that must keep the output folder from being made.
    const Result run = Batch({in.string(), out.string()});
    EXPECT_EQ(run.status, 2) << bad;
    EXPECT_NE(run.err.find("TARVEL_MEMORY_LIMIT: expected a number of bytes"), std::string::npos) << run.err;
  }
  EXPECT_FALSE(fs::exists(out));
  launch.env = {"TARVEL_MEMORY_LIMIT=abc"};
  // The option wins over the variable, whose bad value is then not even checked: that would give
  // status 2 instead of 1. The K suffix is accepted, while "8GB" above is not.
  EXPECT_EQ(Batch({in.string(), out.string(), "-q", "--memory-limit", "512K", "--dry-run"}).status, 1);  // the 8-bit file
  launch.env = {"TARVEL_MEMORY_LIMIT=64K"};
  EXPECT_EQ(Batch({in.string(), out.string(), "-q", "--dry-run"}).status, 1);
}

TEST_F(BatchCli, JobsAndFileBackedModeGiveTheSameBytes) {
  // Even numbers go to s0 and odd ones to s1. The lengths run from 3.5 to 4.7 seconds and each
  // file has its own pitch, so a mix-up between two jobs would show in the bytes.
  for (int k = 0; k < 5; ++k) WriteWav(in / ("s" + std::to_string(k % 2)) / ("f" + std::to_string(k) + ".wav"), Tone(k, 3.5 + k * 0.3));
  const fs::path one = dir / "one", two = dir / "two", files = dir / "files";
  ASSERT_EQ(Batch({in.string(), one.string(), "--jobs", "1", "-q"}).status, 0);
  ASSERT_EQ(Batch({in.string(), two.string(), "--jobs", "2", "-q"}).status, 0);
  // A limit of 2000 bytes is far below even the shortest input, whose 3.5 seconds of 16-bit stereo
  // hold 617,400 bytes of samples.
  ASSERT_EQ(Batch({in.string(), files.string(), "--jobs", "2", "-q", "--memory-limit", "2000"}).status, 0);
  int compared = 0;
  for (const auto& entry : fs::recursive_directory_iterator(one)) {
    // The recursive walk also yields the folders s0 and s1, which have no bytes to compare.
    if (!entry.is_regular_file()) continue;
    const fs::path rel = fs::relative(entry.path(), one);
    EXPECT_EQ(testing::ReadFileBytes(entry.path()), testing::ReadFileBytes(two / rel)) << rel;
    EXPECT_EQ(testing::ReadFileBytes(entry.path()), testing::ReadFileBytes(files / rel)) << rel;
    ++compared;
  }
  // Without this count the test would pass if the walk found no files at all.
  EXPECT_EQ(compared, 5);
}

TEST_F(BatchCli, StaleOutputsNeedAnAnswer) {
  WriteWav(in / "a.wav", Tone(0, 3.5));
  fs::create_directories(out);
  std::ofstream(out / "a.wav") << "old";
  // The output was written after its input, so it would count as newer. Setting it an hour before
  // the input's time is what makes it stale.
  fs::last_write_time(out / "a.wav", fs::last_write_time(in / "a.wav") - std::chrono::hours(1));

  // Stdin is /dev/null unless a test sets it, so nobody can answer the question, and the run has
  // to give up with status 1 instead of waiting.
  const Result declined = Batch({in.string(), out.string(), "--overwrite"});
  EXPECT_EQ(declined.status, 1);
  EXPECT_NE(declined.err.find("Output files older than their inputs exist.\nGo on?\n(not a terminal: give --yes to go on)\n"
                             "nothing converted"),
            std::string::npos)
      << declined.err;
  EXPECT_EQ(ReadText(out / "a.wav"), "old");

  EXPECT_EQ(Batch({in.string(), out.string()}).status, 0);  // overwrite off: no question, a skip
  EXPECT_EQ(ReadText(out / "a.wav"), "old");
  const Result accepted = Batch({in.string(), out.string(), "--overwrite", "--yes"});
  EXPECT_EQ(accepted.status, 0) << accepted.err;
  // The old content was 3 bytes long, so the size alone shows that a converted file has replaced
  // it.
  EXPECT_GT(fs::file_size(out / "a.wav"), 1000u);
}

TEST_F(BatchCli, DryRunWritesNothingAndLoudnessAddsColumns) {
  WriteWav(in / "sub" / "a.wav", Tone(0, 4.0));
  const Result run = Batch({in.string(), out.string(), "--dry-run", "--loudness", "--report", (dir / "r.json").string()});
  EXPECT_EQ(run.status, 0) << run.err;
  // A dry run does not make even the output folder, yet the report that was asked for is still
  // written and read below.
  EXPECT_FALSE(fs::exists(out));
  EXPECT_NE(run.out.find("dry run, nothing written"), std::string::npos);
  const auto rows = ReadJson(dir / "r.json")["rows"];
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["result"], "OK");
  // No output file exists to take a time from, while the output level is still worked out and
  // reported.
  EXPECT_EQ(rows[0]["output_time"], "");
  EXPECT_FALSE(rows[0]["output_db"].get<std::string>().empty());
  for (const char* key : {"input_lufs", "input_true_peak", "output_lufs", "output_true_peak"}) {
    // The values are strings in the JSON. stod throws on text that does not start with a number,
    // which fails the test, and the range from -60 to 1 suits loudness and peak alike.
    const std::string value = rows[0][key];
    ASSERT_FALSE(value.empty()) << key;
    EXPECT_LT(std::stod(value), 1.0) << key;
    EXPECT_GT(std::stod(value), -60.0) << key;
  }
  // A louder target gives a louder output.
  EXPECT_GT(std::stod(rows[0]["output_lufs"].get<std::string>()), std::stod(rows[0]["input_lufs"].get<std::string>()));
}

// Runs writing one output folder at once: each writes its own part
// files, so every final file is one run's whole output and every row OK.
TEST_F(BatchCli, RunsIntoOneOutputAtOnceLeaveWholeFiles) {
  // Twenty seconds of sound per file gives each run more work, so the four are more likely to
  // overlap.
  for (int k = 0; k < 8; ++k) WriteWav(in / ("f" + std::to_string(k) + ".wav"), Tone(k, 20.0));
  const fs::path single = dir / "single";
  // The reference comes from a run working alone. All later runs use the same settings, so
  // whichever of them writes a file last, its bytes must equal these.
  ASSERT_EQ(Batch({in.string(), single.string(), "-q"}).status, 0);
  // Another writer's temporary report under the name runs once all shared.
  std::ofstream(dir / "r.json.part") << "theirs";
  // With --overwrite each run writes all eight files even where another has finished them, and
  // --yes answers any question that stdin cannot.
  const std::vector<std::string> args{in.string(), out.string(),  "-q", "-j", "1", "--overwrite", "--yes",
                                      "--report",  (dir / "r.json").string()};
  std::vector<Child> runs;
  for (int k = 0; k < 4; ++k) {
    // The harness puts stdout.txt and stderr.txt into the scratch folder under fixed names, so
    // runs alive at the same time need one each.
    const fs::path scratch = dir / ("run" + std::to_string(k));
    fs::create_directories(scratch);
    // StartProgram returns without waiting, unlike Batch, so all four runs are under way before
    // the first is waited for.
    runs.push_back(StartProgram(TARVEL_BATCH_BINARY, args, scratch));
  }
  for (const Child& run : runs) {
    const Result result = FinishProgram(run);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  // Exactly eight names also means that no run left a part file among the outputs.
  ASSERT_EQ(names.size(), 8u);
  for (const auto& name : names) {
    EXPECT_EQ(testing::ReadFileBytes(out / name), testing::ReadFileBytes(single / name)) << name;
  }
  // Parsing throws on a report mixed from several runs, so this needs one run's complete report
  // with all its rows.
  EXPECT_EQ(ReadJson(dir / "r.json")["rows"].size(), 8u);
  EXPECT_EQ(ReadText(dir / "r.json.part"), "theirs");
  // Names lists only the top of the test folder, where the report is written. The count of eight
  // has already covered the output folder.
  for (const auto& name : Names(dir.path())) EXPECT_FALSE(name.ends_with(".tarvel-part")) << name;
}

// Two runs into one output folder, with other targets and no overwrite:
// neither replaces an output of the other. Each file is one run's whole
// output, "OK" in that run and skipped as existing in the other.
TEST_F(BatchCli, RunsIntoOneOutputAtOnceNeverReplaceEachOther) {
  for (int k = 0; k < 8; ++k) WriteWav(in / ("f" + std::to_string(k) + ".wav"), Tone(k, 20.0));
  const std::vector<std::string> targets{"86", "89"};
  for (const std::string& target : targets) {
    // One reference per target, made alone, so that the bytes of a file can later tell which of
    // the two runs wrote it.
    ASSERT_EQ(Batch({in.string(), (dir / ("single" + target)).string(), "-q", "--target", target}).status, 0);
  }
  std::vector<Child> runs;
  for (const std::string& target : targets) {
    const fs::path scratch = dir / ("run" + target);
    fs::create_directories(scratch);
    runs.push_back(StartProgram(TARVEL_BATCH_BINARY,
                                {in.string(), out.string(), "-q", "-j", "1", "--target", target, "--report",
                                 (dir / ("r" + target + ".json")).string()},
                                scratch));
  }
  std::map<std::string, std::vector<std::string>> statuses;  // per file, one per run
  // Runs are waited for in the order of targets whichever ends first, so each file's list holds
  // the status for 86 and then for 89.
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const Result result = FinishProgram(runs[k]);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    const auto report = ReadJson(dir / ("r" + targets[k] + ".json"));
    for (const auto& row : report["rows"]) {
      statuses[row["file"].get<std::string>()].push_back(row["status"].get<std::string>());
    }
  }
  ASSERT_EQ(Names(out).size(), 8u);
  for (const std::string& name : Names(out)) {
    const auto written = testing::ReadFileBytes(out / name);
    std::vector<std::string> expected;
    for (const std::string& target : targets) {
      // A file equal to the one in single86 gives {"ok", "skipped_exists"}, and one equal to that
      // in single89 gives the reverse.
      expected.push_back(written == testing::ReadFileBytes(dir / ("single" + target) / name) ? "ok" : "skipped_exists");
    }
    // A count of 0 means a mixed or damaged file, and 2 would mean that the targets made no
    // difference and the test proves nothing.
    EXPECT_EQ(std::count(expected.begin(), expected.end(), "ok"), 1) << name << " is no one run's output";
    EXPECT_EQ(statuses[name], expected) << name;
  }
}

// CSV cells of names a spreadsheet would take for a formula get a leading "'".
TEST_F(BatchCli, FormulaNamesAreGuardedInCsv) {
  WriteWav(in / "=sub" / "=HYPERLINK(1).wav", Tone(1, 3.5));
  WriteWav(in / "=sub" / "-2+3.wav", Tone(2, 3.5));
  WriteWav(in / "=sub" / "@sum.wav", Tone(3, 3.5));
  WriteWav(in / "=sub" / "+1.wav", Tone(4, 3.5));
  WriteWav(in / "plain.wav", Tone(0, 3.5));
  ASSERT_EQ(Batch({in.string(), out.string(), "-q", "--report", (dir / "r.csv").string()}).status, 0);
  const std::string sub = "'=sub" + kSeparator;
  // The rows come in the byte order of the unguarded names: "+", "-", "=", "@". The last entry
  // starts with a space because plain.wav has an empty subfolder cell.
  EXPECT_EQ(CsvFiles(ReadText(dir / "r.csv")), (std::vector<std::string>{sub + " '+1.wav", sub + " '-2+3.wav",
                                                                          sub + " '=HYPERLINK(1).wav",
                                                                          sub + " '@sum.wav", " plain.wav"}));
}

TEST(DemoFolder, HelpShowsUsageAndUnknownOptionsAreRefused) {
  TempDir dir;
  const Result help = RunProgram(TARVEL_MAKE_DEMO_BINARY, {"--help"}, dir.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: tarvel-make-demo"), std::string::npos) << help.out;
  // The relative name is looked up in the test's current folder, where a program that took the
  // option for a folder name would have made it.
  EXPECT_FALSE(fs::exists("--help"));
  for (const char* bad : {"--bogus", "-x"}) {
    const Result run = RunProgram(TARVEL_MAKE_DEMO_BINARY, {bad}, dir.path());
    EXPECT_EQ(run.status, 2) << bad;
    EXPECT_NE(run.err.find(std::string("unknown option ") + bad), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(bad));
  }
  EXPECT_EQ(RunProgram(TARVEL_MAKE_DEMO_BINARY, {"a", "b"}, dir.path()).status, 2);
  // The "--" is not counted as a folder name: two names are refused just above, but this pair is
  // accepted.
  EXPECT_EQ(RunProgram(TARVEL_MAKE_DEMO_BINARY, {"--", (dir / "-x").string()}, dir.path()).status, 0);
  EXPECT_TRUE(fs::is_directory(dir / "-x"));
}

TEST(DemoFolder, GeneratedDemoConvertsCleanly) {
  TempDir dir;
  ASSERT_EQ(RunProgram(TARVEL_MAKE_DEMO_BINARY, {(dir / "input").string()}, dir.path()).status, 0);
  const Result run = RunProgram(TARVEL_BATCH_BINARY, {(dir / "input").string(), (dir / "output").string()}, dir.path());
  // Status 0 needs every row to convert or be skipped, and as the output folder is new, the
  // summary must show all five as OK.
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("5 files: 5 OK"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace tarvel::cli_test
