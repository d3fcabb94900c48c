/*
 * Runs whole batches on generated WAV files in a temporary folder and checks the result cells, the
 * files written and the calls the host received. Fixture owns the list and the lanes and builds a
 * new BatchRun for each Run(), so cells filled by one run are still there for the next until
 * Rescan() rebuilds the list. RecordingHost takes the window's place: it notes the calls and gives
 * preset answers. Its onLane callback and the afterConvert hook let a test abort or change the
 * folders at a fixed point inside a run.
 */
#include "batch/batch_run.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/mount.h>
#endif

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include "batch/batch_texts.h"
#include "filelist/folder_scan.h"
#include "support/test_support.h"

namespace tarvel {
namespace {
namespace fs = std::filesystem;
using testing::TempDir;

// A pump that can act as the window would while a step runs.
class ScriptedPump final : public Pump {
 public:
  std::function<void()> onRound;
  void RunOnce() override {
    if (onRound) onRound();
    inner_.RunOnce();
  }
  void Wake() override { inner_.Wake(); }

 private:
  WaitPump inner_;
};

// Records what a run reports and answers its questions from the fields a test sets. A row is
// entered first and started only if its output folder could be made, so enteredRows can be longer
// than startedRows.
class RecordingHost final : public BatchHost {
 public:
  ScriptedPump pump;
  std::vector<std::string> messages;
  std::vector<std::string> questions;
  // The answer to every question; a test sets it to false to cancel.
  bool answer = true;
  bool started = false;
  // -1 tells a run that never reported progress from one that reported 0.
  int lastPercent = -1;
  int currentRow = -1;
  std::vector<int> firstReadRows;
  std::vector<int> startedRows;
  // Empty by default, which equals no output path, so no row counts as playing unless a test sets
  // this.
  std::filesystem::path playing;
  std::vector<std::pair<fs::path, fs::path>> refused;
  std::vector<int> enteredRows;
  FileList* blinking = nullptr;  // the window's timer puts a converting image on the entered row
  std::function<void(int row)> onLane;  // as the row goes to its lane

  Pump& WorkerPump() override { return pump; }
  void RowEntered(int row) override {
    enteredRows.push_back(row);
    if (blinking) blinking->rows[row].nameImage = kImageConvertA;
  }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  bool AskOkCancel(const std::string& text) override {
    questions.push_back(text);
    return answer;
  }
  void RunStarting(const NumericSettings&) override { started = true; }
  void RowStarting(int row, int) override {
    currentRow = row;
    startedRows.push_back(row);
  }
  void OverallProgress(int percent) override { lastPercent = percent; }
  void RowOnLane(int row, int) override {
    if (onLane) onLane(row);
  }
  bool IsPlaying(const fs::path& output) override { return output == playing; }
  void OutputRefused(const fs::path& output, const fs::path& realFolder) override {
    refused.emplace_back(output, realFolder);
  }
  void RowConverted(int row, bool firstRead, AutoPlayState&) override {
    if (firstRead) firstReadRows.push_back(row);
  }
};

// The seed shifts the main tone by 30 Hz, so seed 0 gives 220 Hz, seed 1 gives 250 Hz, and a
// mixed-up output shows in the bytes. The sum peaks below 6000 + 2500 = 8500, which fits 16 bits
// without clipping.
std::vector<std::uint8_t> MusicLikeWav(int seed, double seconds = 3.5) {
  const int frames = static_cast<int>(44100 * seconds);
  std::vector<std::int16_t> samples;
  samples.reserve(frames * 2);
  for (int i = 0; i < frames; ++i) {
    const double t = i / 44100.0;
    const double v = 6000 * std::sin(2 * M_PI * (220 + 30 * seed) * t) + 2500 * std::sin(2 * M_PI * 3300 * t) *
                     std::sin(2 * M_PI * 1.5 * t);
    samples.push_back(static_cast<std::int16_t>(v));
    samples.push_back(static_cast<std::int16_t>(v * 0.8));
  }
  return testing::MakeWav({}, samples);
}

// A temporary input tree, its scanned list and the lanes that convert it. The output folder is
// only named, not made; a test that needs something in it beforehand creates it.
struct Fixture {
  // Declared first so that it is destroyed last: the lanes, which work in folders below it, are
  // gone before the tree is removed.
  TempDir dir;
  FileList list;
  std::vector<std::unique_ptr<ConversionLane>> lanes;

  // Names may hold subfolders, as in "sub/deeper/b.wav". The position of a name is its seed, so
  // two fixtures with equal names get equal input bytes.
  explicit Fixture(const std::vector<std::string>& names, int laneCount = 1) {
    list.inputFolder = dir / "in";
    list.outputFolder = dir / "out";
    for (std::size_t k = 0; k < names.size(); ++k) {
      fs::create_directories((list.inputFolder / names[k]).parent_path());
      testing::WriteFileBytes(list.inputFolder / names[k], MusicLikeWav(static_cast<int>(k)));
    }
    for (int k = 0; k < laneCount; ++k) {
      // The temporary files have fixed names, so each lane needs a folder of its own.
      fs::create_directories(dir / ("tmp" + std::to_string(k)));
      lanes.push_back(std::make_unique<ConversionLane>(StoreSettings{dir / ("tmp" + std::to_string(k)), 1u << 30}));
    }
    Rescan();
  }
  // Dropping the rows also drops their results, which makes a later run treat every file as new.
  // The output times are filled in last because they belong to the rows just scanned.
  void Rescan() {
    list.rows.clear();
    ScanFolder(list, list.inputFolder, "*.wav");
    RefreshOutputTimes(list);
  }
  // The run borrows the lanes through raw pointers; the fixture keeps owning them, so they can
  // serve several runs.
  BatchOutcome Run(RecordingHost& host, BatchOptions options = {}, NumericSettings texts = {}) {
    std::vector<ConversionLane*> raw;
    for (auto& lane : lanes) raw.push_back(lane.get());
    BatchRun run(list, host, raw);
    return run.Run(texts, options);
  }
  std::vector<std::string> Results() const {
    std::vector<std::string> cells;
    for (const FileRow& row : list.rows) cells.push_back(row.cells[kColResult]);
    return cells;
  }
};

const std::string kSep(1, static_cast<char>(fs::path::preferred_separator));

using FileBytes = std::map<fs::path, std::vector<std::uint8_t>>;

// Every file below `folder` with its bytes; links are not followed.
FileBytes Contents(const fs::path& folder) {
  FileBytes files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path()] = testing::ReadFileBytes(entry.path());
  }
  return files;
}

// Keyed by file name without the folder, so a test using it must give each file a different name.
// Being sorted, the map does not depend on list order.
std::map<std::string, std::string> ResultsByName(const FileList& list) {
  std::map<std::string, std::string> results;
  for (const FileRow& row : list.rows) results[row.cells[kColName]] = row.cells[kColResult];
  return results;
}

TEST(BatchRun, ConvertsEveryRowAndFillsItsCells) {
  Fixture f({"a.wav", "sub/deeper/b.wav"});
  RecordingHost host;
  EXPECT_EQ(f.Run(host), BatchOutcome::Completed);

  EXPECT_EQ(f.Results(), (std::vector<std::string>{"OK", "OK"}));
  for (const FileRow& row : f.list.rows) {
    const fs::path output = RowOutputPath(f.list, row);
    ASSERT_TRUE(fs::is_regular_file(output)) << output;
    EXPECT_EQ(row.cells[kColOutputTime], LocalTimeText(fs::last_write_time(output)));
    for (int column : {kColInputDb, kColOutputDb, kColDistortion, kColLowGain, kColHighGain}) {  // repair: empty when nothing was clipped
      EXPECT_FALSE(row.cells[column].empty()) << column << " " << row.cells[kColName];
    }
    EXPECT_EQ(row.nameImage, kImageRest);
  }
  EXPECT_EQ(host.messages, std::vector<std::string>{kFinishedMessage});
  EXPECT_EQ(host.lastPercent, 100);
  // Of the two rows, only the first is reported as a first read.
  EXPECT_EQ(host.firstReadRows, std::vector<int>{0});
  // The lane outlives the run, so its state must be back at rest and its temporary files gone by
  // now, not just when the lane is destroyed.
  EXPECT_FALSE(f.lanes[0]->state.batchActive.load());
  EXPECT_EQ(f.lanes[0]->state.progressPercent.load(), 0);
  for (const char* name : {kTempRawFrames, kTempFrameEnvelope, kTempScratchEnvelope, kTempWorkingCopy}) {
    EXPECT_FALSE(fs::exists(f.dir / "tmp0" / name));
  }
}

TEST(BatchRun, FailedChecksAndCancelStartNothing) {
  Fixture f({"a.wav"});
  RecordingHost host;
  // "abc" fails the target check and 21 is above the limit's top of 20; each failure shows its own
  // message and asks nothing.
  EXPECT_EQ(f.Run(host, {}, {"abc", "0.1"}), BatchOutcome::ChecksFailed);
  EXPECT_EQ(f.Run(host, {}, {"89", "21"}), BatchOutcome::ChecksFailed);
  EXPECT_EQ(host.messages, (std::vector<std::string>{kTargetRangeMessage, kLimitRangeMessage}));

  // Set by hand, as no output exists here. The question needs both this flag and overwrite.
  f.list.staleOutputFound = true;
  host.answer = false;
  BatchOptions overwrite;
  overwrite.overwrite = true;
  EXPECT_EQ(f.Run(host, overwrite), BatchOutcome::Cancelled);
  EXPECT_EQ(host.questions, std::vector<std::string>{kStaleOutputQuestion});
  EXPECT_FALSE(f.Run(host, {}) == BatchOutcome::Cancelled);  // asked only with overwrite on
  EXPECT_EQ(host.questions.size(), 1u);
}

// Each step builds on the cells and files of the run before. The rows stand in name order: exists,
// fresh, playing.
TEST(BatchRun, SkipRulesAndASecondRun) {
  Fixture f({"exists.wav", "playing.wav", "fresh.wav"});
  fs::create_directories(f.list.outputFolder);
  std::ofstream(f.list.outputFolder / "exists.wav") << "older output";
  RecordingHost host;
  host.playing = f.list.outputFolder / "playing.wav";
  f.Run(host);
  EXPECT_EQ(f.Results(), (std::vector<std::string>{kSkipSameNameText, "OK", kSkipPlayingText}));
  // Still the 12 bytes of "older output", so the skipped file was not touched.
  EXPECT_EQ(testing::ReadFileBytes(f.list.outputFolder / "exists.wav").size(), 12u);

  // Overwrite off: the same-name test comes before the row's own result.
  f.Run(host);
  // fresh.wav now has an output from the first run, so it turns from OK into a same-name skip.
  EXPECT_EQ(f.Results(), (std::vector<std::string>{kSkipSameNameText, kSkipSameNameText, kSkipPlayingText}));

  // Overwrite on: rows that show a result are left alone.
  const auto before = fs::last_write_time(f.list.outputFolder / "fresh.wav");
  BatchOptions overwrite;
  overwrite.overwrite = true;
  f.Run(host, overwrite);
  EXPECT_EQ(f.Results(), (std::vector<std::string>{kSkipSameNameText, kSkipSameNameText, kSkipPlayingText}));
  // The cell text alone would not show a rewrite; the unchanged write time does.
  EXPECT_EQ(fs::last_write_time(f.list.outputFolder / "fresh.wav"), before);

  // A rebuilt list converts them all.
  f.Rescan();
  f.Run(host, overwrite);
  // host.playing is still set, yet playing.wav converts here: with overwrite on it is not skipped
  // for that.
  EXPECT_EQ(f.Results(), (std::vector<std::string>{"OK", "OK", "OK"}));
  EXPECT_GT(testing::ReadFileBytes(f.list.outputFolder / "exists.wav").size(), 1000u);
}

TEST(BatchRun, FolderAndWriteFailuresStayInTheirRows) {
  Fixture f({"blocked/x/a.wav", "dir.wav", "ok.wav"});
  // A folder with the output's own name lets the row convert and fail only when its file is put in
  // place.
  fs::create_directories(f.list.outputFolder / "dir.wav");
  std::ofstream(f.list.outputFolder / "blocked") << "a file where a folder should be";
  RecordingHost host;
  f.Run(host);

  // "blocked" is a file, so out/blocked/x cannot be made. List order: the
  // top folder's block (dir.wav, ok.wav) below blocked/x/a.wav.
  ASSERT_EQ(f.list.rows[0].cells[kColName], "a.wav");
  EXPECT_EQ(f.list.rows[0].cells[kColResult], kSubfolderFailedText);
  // This row fails before its input is read, so its level cells stay empty; dir.wav below fails
  // after conversion and has them filled.
  EXPECT_TRUE(f.list.rows[0].cells[kColInputDb].empty());

  const FileRow& failed = f.list.rows[1];
  ASSERT_EQ(failed.cells[kColName], "dir.wav");
  EXPECT_NE(failed.cells[kColResult], "OK");
  EXPECT_FALSE(failed.cells[kColResult].empty());
  EXPECT_FALSE(failed.cells[kColInputDb].empty());
  EXPECT_FALSE(failed.cells[kColOutputDb].empty());
  EXPECT_TRUE(failed.cells[kColOutputTime].empty());
  EXPECT_TRUE(fs::is_directory(f.list.outputFolder / "dir.wav"));
  EXPECT_EQ(f.list.rows[2].cells[kColResult], "OK");

  // No half-written file may stay beside the outputs. The names are sorted because a directory is
  // listed in no fixed order.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(f.list.outputFolder)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"blocked", "dir.wav", "ok.wav"}));
}

// Subfolders of the output that link into the input folder: the inputs
// must not be replaced by their converted versions, nor new files land
// among them. A link that leads elsewhere is written through.
TEST(BatchRun, OutputsThatResolveIntoTheInputTreeAreRefused) {
  if (const char* why = testing::NoLinksHere()) GTEST_SKIP() << why;
  // The three links cover different harm: through "sub" the inputs would be replaced by their own
  // conversions, through "other" d.wav would appear as a new file in in/sub, and "elsewhere" leads
  // outside the input and must keep working.
  Fixture f({"a.wav", "sub/b.wav", "sub/deeper/c.wav", "other/d.wav", "elsewhere/e.wav"});
  const fs::path& in = f.list.inputFolder;
  const fs::path& out = f.list.outputFolder;
  fs::create_directories(out);
  fs::create_directories(f.dir / "storage");
  fs::create_directory_symlink(in / "sub", out / "sub");
  fs::create_directory_symlink(in / "sub", out / "other");
  fs::create_directory_symlink(f.dir / "storage", out / "elsewhere");
  const FileBytes before = Contents(in);
  RecordingHost host;
  BatchOptions overwrite;
  // With overwrite off, b.wav and c.wav would be found through the link and could pass as
  // same-name skips, hiding the refusal.
  overwrite.overwrite = true;
  EXPECT_EQ(f.Run(host, overwrite), BatchOutcome::Completed);

  EXPECT_EQ(ResultsByName(f.list), (std::map<std::string, std::string>{{"a.wav", "OK"},
                                                                       {"b.wav", kSaveFailedText},
                                                                       {"c.wav", kSaveFailedText},
                                                                       {"d.wav", kSaveFailedText},
                                                                       {"e.wav", "OK"}}));
  // The host is given the resolved folder, so the expected path is resolved too, in case the
  // temporary folder is itself reached through a link.
  const fs::path realSub = fs::canonical(in / "sub");
  // In list order, where later folders stand above earlier ones and a subfolder above its parent's
  // files: sub/deeper, sub, other.
  EXPECT_EQ(host.refused, (std::vector<std::pair<fs::path, fs::path>>{
                              {out / "sub" / "deeper" / "c.wav", realSub / "deeper"},
                              {out / "sub" / "b.wav", realSub},
                              {out / "other" / "d.wav", realSub}}));
  // Compares paths as well as bytes, so an added or missing file fails too. A plain truth test
  // keeps whole audio files out of the failure message.
  EXPECT_TRUE(before == Contents(in)) << "the input tree changed";
  EXPECT_TRUE(fs::is_regular_file(f.dir / "storage" / "e.wav"));
}

// The output folder is swapped for a link into the input folder after the
// row was prepared and before its file is written: the check is made
// again on the folder the file is written through.
TEST(BatchRun, OutputFolderSwappedForALinkBeforeTheWriteIsRefused) {
  if (const char* why = testing::NoLinksHere()) GTEST_SKIP() << why;
  Fixture f({"a.wav", "sub/b.wav"});
  const fs::path& in = f.list.inputFolder;
  const fs::path& out = f.list.outputFolder;
  const FileBytes before = Contents(in);
  RecordingHost host;
  BatchOptions options;
  options.overwrite = true;
  // Called between a row's conversion and its write, when out/sub already exists. That folder has
  // to be moved away first, since a link cannot be created over it.
  options.hooks.afterConvert = [&](int row, SampleStore&) {
    if (f.list.rows[row].cells[kColName] != "b.wav") return;
    fs::rename(out / "sub", out / "sub.moved");
    fs::create_directory_symlink(in / "sub", out / "sub");
  };
  EXPECT_EQ(f.Run(host, options), BatchOutcome::Completed);

  EXPECT_EQ(ResultsByName(f.list),
            (std::map<std::string, std::string>{{"a.wav", "OK"}, {"b.wav", kSaveFailedText}}));
  EXPECT_EQ(host.refused, (std::vector<std::pair<fs::path, fs::path>>{{out / "sub" / "b.wav", fs::canonical(in / "sub")}}));
  EXPECT_TRUE(before == Contents(in)) << "the input tree changed";
  // The folder moved aside got nothing either, not even a partial file.
  EXPECT_TRUE(fs::is_empty(out / "sub.moved"));
}

// Mounts a folder over another for as long as it lives.
class BindMount {
 public:
#ifdef _WIN32
  BindMount(const fs::path&, const fs::path& target) : target_(target), error_("no bind mounts on Windows") {}
#else
  BindMount(const fs::path& source, const fs::path& target) : target_(target) {
    // Mounting needs privileges, so failure is kept as a text instead of thrown, and the test can
    // decide to skip. errno is read at once, before another call can change it.
    mounted_ = ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
    if (!mounted_) error_ = std::strerror(errno);
  }
  ~BindMount() {
    // A lazy detach takes the mount out of the tree at once, even while something below it is
    // still in use.
    if (mounted_) ::umount2(target_.c_str(), MNT_DETACH);
  }
#endif
  // A copy would unmount the same target a second time.
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;
  bool Mounted() const { return mounted_; }
  const std::string& Error() const { return error_; }

 private:
  fs::path target_;
  bool mounted_ = false;
  std::string error_;
};

// Input folders mounted over output folders: no link anywhere, so only the
// folders' identities tell. "deep" holds no file of its own, only a
// subfolder that does: every folder of the input tree counts.
TEST(BatchRun, InputFoldersMountedOverOutputFoldersAreRefused) {
  Fixture f({"a.wav", "sub/b.wav", "deep/x/c.wav", "other/d.wav"});
  const fs::path& in = f.list.inputFolder;
  const fs::path& out = f.list.outputFolder;
  fs::create_directories(out / "sub");
  fs::create_directories(out / "other");
  // Declared after the fixture so that it is unmounted first. Otherwise removing the temporary
  // tree would reach the input folder through the mount.
  const BindMount sub(in / "sub", out / "sub");
  if (!sub.Mounted()) GTEST_SKIP() << "cannot bind-mount here (" << sub.Error() << "); needs root";
  const BindMount other(in / "deep", out / "other");
  // The first mount worked, so the right to mount is there and a failure now is an error, not a
  // reason to skip.
  ASSERT_TRUE(other.Mounted()) << other.Error();
  const FileBytes before = Contents(in);
  RecordingHost host;
  BatchOptions overwrite;
  overwrite.overwrite = true;
  EXPECT_EQ(f.Run(host, overwrite), BatchOutcome::Completed);

  EXPECT_EQ(ResultsByName(f.list), (std::map<std::string, std::string>{{"a.wav", "OK"},
                                                                       {"b.wav", kSaveFailedText},
                                                                       {"c.wav", "OK"},
                                                                       {"d.wav", kSaveFailedText}}));
  const std::set<std::pair<fs::path, fs::path>> refused(host.refused.begin(), host.refused.end());
  // The expected folder is the input's own path. Resolving out/sub would just give out/sub again,
  // since a mount is not a link.
  EXPECT_EQ(refused, (std::set<std::pair<fs::path, fs::path>>{{out / "sub" / "b.wav", fs::canonical(in / "sub")},
                                                              {out / "other" / "d.wav", fs::canonical(in / "deep")}}));
  EXPECT_TRUE(before == Contents(in)) << "the input tree changed";
}

// Another run's output appears while a row converts. Without overwrite it
// is kept, and the row is skipped as if it had been there from the start;
// with overwrite it is replaced.
TEST(BatchRun, AnOutputThatAppearsWhileTheRowConvertsIsKeptUnlessOverwriting) {
  for (const bool overwrite : {false, true}) {
    Fixture f({"a.wav"});
    RecordingHost host;
    BatchOptions options;
    options.overwrite = overwrite;
    // Writes the other run's file after conversion and before the row's own write. The stream
    // creates no folders, so this relies on the output folder having been made by then.
    options.hooks.afterConvert = [&](int, SampleStore&) {
      std::ofstream(f.list.outputFolder / "a.wav") << "theirs";
    };
    EXPECT_EQ(f.Run(host, options), BatchOutcome::Completed);
    const FileRow& row = f.list.rows[0];
    const auto written = testing::ReadFileBytes(f.list.outputFolder / "a.wav");
    if (overwrite) {
      EXPECT_EQ(row.cells[kColResult], "OK");
      EXPECT_GT(written.size(), 1000u);
    } else {
      EXPECT_EQ(row.cells[kColResult], kSkipSameNameText);
      EXPECT_TRUE(std::string(written.begin(), written.end()) == "theirs") << written.size() << " bytes";
      // The level was already worked out when the file turned up, but a skipped row must not show
      // it.
      EXPECT_TRUE(row.cells[kColOutputDb].empty());
    }
    EXPECT_EQ(host.lastPercent, 100);
    EXPECT_EQ(fs::directory_iterator(f.list.outputFolder)->path().filename(), "a.wav");
    // One entry in all, which makes the a.wav found above the only file: no temporary output stays
    // behind in either case.
    EXPECT_EQ(std::distance(fs::directory_iterator(f.list.outputFolder), fs::directory_iterator()), 1);
  }
}

// A row whose output folder cannot be made is entered (and blinks) too;
// the row before it must not keep its converting image.
TEST(BatchRun, EveryEnteredRowRestsAfterwards) {
  Fixture f({"b/x/blocked.wav", "c/ok.wav", "c/z/last.wav"});
  fs::create_directories(f.list.outputFolder);
  std::ofstream(f.list.outputFolder / "b") << "a file where a folder should be";
  RecordingHost host;
  host.blinking = &f.list;
  f.Run(host);
  ASSERT_EQ(f.list.rows[1].cells[kColName], "ok.wav");
  // The list runs c/z/last.wav, c/ok.wav, b/x/blocked.wav, so the row that cannot be made comes
  // last, right after one that converted.
  EXPECT_EQ(f.Results(), (std::vector<std::string>{"OK", "OK", kSubfolderFailedText}));
  EXPECT_EQ(host.enteredRows, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(host.startedRows, (std::vector<int>{0, 1}));
  for (const FileRow& row : f.list.rows) EXPECT_EQ(row.nameImage, kImageRest) << row.cells[kColName];
}

TEST(BatchRun, AbortStopsTheCurrentRowAndANewRunTakesItAgain) {
  Fixture f({"1.wav", "2.wav", "3.wav", "4.wav", "5.wav"});
  RecordingHost host;
  // As if Abort were pressed as the third file is taken up: its read
  // completes, its conversion stops at once.
  host.onLane = [&](int row) {
    if (row == 2) f.lanes[0]->state.AbortAndWait();
  };
  EXPECT_EQ(f.Run(host), BatchOutcome::Aborted);
  // The rows after the aborted one keep empty results, as they were never taken up.
  EXPECT_EQ(f.Results(), (std::vector<std::string>{"OK", "OK", kAbortedText, "", ""}));
  EXPECT_FALSE(fs::exists(f.list.outputFolder / "3.wav"));
  EXPECT_TRUE(f.list.rows[3].cells[kColInputDb].empty());
  EXPECT_EQ(host.messages, std::vector<std::string>{kFinishedMessage});
  for (const FileRow& row : f.list.rows) EXPECT_EQ(row.nameImage, kImageRest);
  for (const auto& entry : fs::directory_iterator(f.dir / "tmp0")) ADD_FAILURE() << entry.path();

  // Without this the second run would abort at row 2 again.
  host.onLane = nullptr;
  EXPECT_EQ(f.Run(host), BatchOutcome::Completed);
  // Overwrite is off, so the two finished files are skipped by name. An aborted row has no output
  // and is converted like an untouched one, so the earlier abort must not carry over into the new
  // run.
  EXPECT_EQ(f.Results(), (std::vector<std::string>{kSkipSameNameText, kSkipSameNameText, "OK", "OK", "OK"}));
}

TEST(BatchRun, EmptyListStillEndsTheRun) {
  // With no names the fixture makes no input folder either, so the scan meets a missing folder and
  // must leave the list empty.
  Fixture f({});
  RecordingHost host;
  EXPECT_EQ(f.Run(host), BatchOutcome::Completed);
  EXPECT_TRUE(host.started);
  EXPECT_EQ(host.messages, std::vector<std::string>{kFinishedMessage});
}

TEST(BatchRun, DryRunFillsTheCellsAndWritesNothing) {
  Fixture f({"a.wav", "sub/b.wav"});
  RecordingHost host;
  BatchOptions options;
  options.dryRun = true;
  EXPECT_EQ(f.Run(host, options), BatchOutcome::Completed);
  EXPECT_EQ(f.Results(), (std::vector<std::string>{"OK", "OK"}));
  for (const FileRow& row : f.list.rows) {
    EXPECT_FALSE(row.cells[kColOutputDb].empty());
    EXPECT_TRUE(row.cells[kColOutputTime].empty());
  }
  // Even the output folder itself is not created.
  EXPECT_FALSE(fs::exists(f.list.outputFolder));
}

TEST(BatchRun, TwoLanesGiveTheCellsAndBytesOfOne) {
  const std::vector<std::string> names{"a.wav", "b.wav", "s/c.wav", "s/d.wav", "t/e.wav"};
  Fixture one(names, 1);
  Fixture two(names, 2);
  RecordingHost hostOne, hostTwo;
  EXPECT_EQ(one.Run(hostOne), BatchOutcome::Completed);
  EXPECT_EQ(two.Run(hostTwo), BatchOutcome::Completed);
  ASSERT_EQ(one.list.RowCount(), two.list.RowCount());
  for (int i = 0; i < one.list.RowCount(); ++i) {
    // Copies, so the time cells can be cleared: the two runs write at different moments and those
    // cells may differ.
    auto a = one.list.rows[i].cells, b = two.list.rows[i].cells;
    a[kColOutputTime].clear();
    b[kColOutputTime].clear();
    EXPECT_EQ(a, b) << i;
    EXPECT_EQ(testing::ReadFileBytes(RowOutputPath(one.list, one.list.rows[i])),
              testing::ReadFileBytes(RowOutputPath(two.list, two.list.rows[i])));
  }
  EXPECT_EQ(hostTwo.lastPercent, 100);
}

// A long file handed out last would leave the other lane idle at the end.
TEST(BatchRun, MoreLanesStartWithTheLargestInput) {
  Fixture f({"a.wav", "b.wav", "c.wav"}, 2);
  // The constructor wrote 3.5 seconds for each file; b.wav becomes 6 seconds long, and the new
  // scan lets the list see its size.
  testing::WriteFileBytes(f.list.inputFolder / "b.wav", MusicLikeWav(1, 6.0));
  f.Rescan();
  RecordingHost host;
  EXPECT_EQ(f.Run(host), BatchOutcome::Completed);
  // Row 1 is the largest; rows 0 and 2 have equal sizes and keep their list order.
  EXPECT_EQ(host.startedRows, (std::vector<int>{1, 0, 2}));
  EXPECT_EQ(f.Results(), (std::vector<std::string>{"OK", "OK", "OK"}));
  EXPECT_EQ(host.lastPercent, 100);
}

}  // namespace
}  // namespace tarvel
