// The batch run in the window over a fake face: the rows and bytes of
// tarvel-batch, the checks, Abort at each step, and closing during a run.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "cli/cli_harness.h"
#include "filelist/folder_scan.h"
#include "filelist/row_cells.h"
#include "layer_window.h"
#include "texts/face_texts.h"
#include "window/control_states.h"

namespace tarvel::testing {
namespace {

namespace fs = std::filesystem;

// The window's own texts of the outcomes and notices these tests meet.
const char* const kOkText = WindowText(Outcome::Ok);
const char* const kSkipSameNameText = WindowText(Outcome::SkippedExists);
const char* const kAbortedText = WindowText(Outcome::Aborted);
const char* const kFinishedMessage = WindowText(Notice::Finished);
const char* const kTargetRangeMessage = WindowText(Notice::TargetRange);
const char* const kLimitRangeMessage = WindowText(Notice::LimitRange);
const char* const kStaleOutputQuestion = WindowText(Notice::StaleOutputs);

constexpr const char* kReading = "ファイル読み込み中";
constexpr const char* kConverting = "処理中";
constexpr const char* kSaving = "ファイル保存中";

// Long enough that each step of it is seen while it runs: the pump looks
// at the step without pause.
constexpr double kLongSeconds = 180.0;

// The user types `text` into an edit.
void Type(LayerWindow& w, ControlId id, const std::string& text) {
  w.face.texts[id] = text;
  w.window.OnEditChanged(id, text);
}

std::string ReadText(const fs::path& path) {
  const auto bytes = ReadFileBytes(path);
  return {bytes.begin(), bytes.end()};
}

class BatchPanelTest : public ::testing::Test {
 protected:
  BatchPanelTest() {
    fs::create_directories(in_);
    fs::create_directories(out_);
  }

  // Acts once, from inside the run, when row `counter` ("2/3") has gone
  // through the steps whose activity texts are `steps` and is at the last.
  void WhenAtStep(LayerWindow& w, const std::string& counter, std::vector<std::string> steps,
                  std::function<void()> act) {
    auto next = std::make_shared<std::size_t>(0);
    w.face.pump.onRound = [&w, counter, steps, next, act = std::move(act)] {
      if (*next == steps.size() || w.Status(kIdRowCounter) != counter) return;
      if (WindowText(w.lane.state.step.load()) == steps[*next]) ++*next;
      if (*next == steps.size()) act();
    };
  }

  void ExpectIdleControls(const LayerWindow& w) {
    for (ControlId id : kRunLocked) EXPECT_TRUE(w.face.Enabled(id)) << id;
    EXPECT_FALSE(w.face.Enabled(kIdAbort));
    EXPECT_FALSE(w.lane.state.batchActive.load());
    for (const FileRow& row : w.window.Rows().rows) EXPECT_EQ(row.nameImage, int(kImageRest));
  }

  TempDir dir_;
  fs::path in_ = dir_ / "in";
  fs::path out_ = dir_ / "out";
};

TEST_F(BatchPanelTest, ARunGivesTheRowsAndBytesOfTarvelBatch) {
  WriteMusic(in_ / "a.wav", 3.5, 0);
  WriteMusic(in_ / "sub" / "b.wav", 4.0, 1);
  WriteEightBit(in_ / "c.wav");
  WriteMusic(in_ / "d.wav", 3.5, 2);
  const fs::path cliOut = dir_ / "cli";
  for (const fs::path& folder : {out_, cliOut}) {
    fs::create_directories(folder);
    WriteFileBytes(folder / "d.wav", {1, 2, 3});  // kept: overwrite is off
  }
  LayerWindow w(1 << 20);  // the larger files through temporary files
  Settings s = WithFolders(in_, out_);
  s.targetText = "91.37";
  s.hizumiMode = 1;
  s.limitText = "0.5";
  w.Start(s);
  w.window.OnClicked(kIdStart);

  const fs::path report = dir_ / "rows.json";
  const cli_test::Result batch =
      cli_test::RunProgram(TARVEL_BATCH_BINARY, {in_.string(), cliOut.string(), "--target", "91.37", "--limiter",
                                                 "--limit", "0.5", "--quiet", "--report", report.string()},
                           dir_.path());
  ASSERT_EQ(batch.status, 1) << batch.err;  // the 8-bit row failed
  ASSERT_TRUE(fs::exists(report));
  const auto rows = nlohmann::json::parse(ReadText(report)).at("rows");
  const char* keys[] = {"file",       "length", "input_time", "input_db",  "output_time", "output_db",
                        "distortion", "repair", "result",     "subfolder", "low_gain",    "high_gain"};
  const FileList& list = w.window.Rows();
  ASSERT_EQ(rows.size(), std::size_t(list.RowCount()));
  for (int i = 0; i < list.RowCount(); ++i) {
    const FileRow& row = list.rows[i];
    for (int c = 0; c < kColumnCount; ++c) {
      if (c == kColOutputTime) continue;  // two files written moments apart
      EXPECT_EQ(CellText(row, c, &WindowText), rows[i].at(keys[c]).get<std::string>()) << i << " " << keys[c];
    }
    const fs::path output = RowOutputPath(list, row);
    if (fs::exists(output)) {
      EXPECT_EQ(ReadFileBytes(output), ReadFileBytes(cliOut / output.lexically_relative(out_)));
    }
  }
  EXPECT_EQ(w.Results()[0], kOkText);
  EXPECT_EQ(w.Results()[3], kSkipSameNameText);

  // What the window shows after the run.
  EXPECT_EQ(w.face.messages, std::vector<std::string>{kFinishedMessage});
  EXPECT_EQ(w.face.texts.at(kIdTargetEdit), "91.3");
  EXPECT_EQ(w.face.texts.at(kIdLimitEdit), "0.500");
  EXPECT_EQ(w.face.values.at(kIdTotalProgress), 100);
  EXPECT_EQ(w.face.values.at(kIdFileProgress), 0);
  EXPECT_EQ(w.face.texts.at(kIdRowCounter), "4/4");
  EXPECT_EQ(w.face.texts.at(kIdFileName), "");
  EXPECT_EQ(w.face.texts.at(kIdGraphFileName), "a.wav");  // the last file converted
  EXPECT_GT(w.face.graphRedraws, 0);
  ExpectIdleControls(w);
  EXPECT_TRUE(fs::is_empty(w.storeFolder.path()));
  EXPECT_EQ(w.storage.values.at("GAIN"), "91.3");
}

struct CheckCase {
  const char* target;
  const char* limit;
  const char* message;  // empty: the run goes ahead
  const char* shownTarget;
  const char* shownLimit;
};

TEST_F(BatchPanelTest, TheChecksRewriteOrRefuseTheNumbers) {
  WriteMusic(in_ / "a.wav", 0.5, 0);
  const CheckCase cases[] = {
      {"60", "0.1", "", "60.0", "0.100"},
      {"89.99", "20", "", "89.9", "20.000"},
      {"59.99", "0.1", kTargetRangeMessage, "59.99", "0.1"},
      {"abc", "0.1", kTargetRangeMessage, "abc", "0.1"},
      {"89", "20.0001", kLimitRangeMessage, "89", "20.0001"},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + c.limit);
    fs::remove_all(out_);
    fs::create_directories(out_);
    LayerWindow w;
    Settings s = WithFolders(in_, out_);
    s.hizumiMode = 1;
    w.Start(s);
    Type(w, kIdTargetEdit, c.target);
    Type(w, kIdLimitEdit, c.limit);
    w.window.OnClicked(kIdStart);
    const bool refused = *c.message != '\0';
    EXPECT_EQ(w.face.messages, std::vector<std::string>{refused ? c.message : kFinishedMessage});
    EXPECT_EQ(w.face.texts.at(kIdTargetEdit), c.shownTarget);
    EXPECT_EQ(w.face.texts.at(kIdLimitEdit), c.shownLimit);
    EXPECT_EQ(fs::exists(out_ / "a.wav"), !refused);
    EXPECT_EQ(w.storage.values.at("GAIN"), refused ? "89" : c.shownTarget);  // saved only by a run
    ExpectIdleControls(w);
  }
}

TEST_F(BatchPanelTest, StaleOutputsAskFirst) {
  WriteMusic(in_ / "a.wav", 0.5, 0);
  WriteFileBytes(out_ / "a.wav", {1, 2, 3});
  fs::last_write_time(out_ / "a.wav", fs::last_write_time(in_ / "a.wav") - std::chrono::hours(1));
  LayerWindow w;
  Settings s = WithFolders(in_, out_);
  s.overWrite = 1;
  w.Start(s);
  w.face.answerOk = false;
  w.window.OnClicked(kIdStart);
  EXPECT_EQ(w.face.questions, std::vector<std::string>{kStaleOutputQuestion});
  EXPECT_TRUE(w.face.messages.empty());
  EXPECT_EQ(fs::file_size(out_ / "a.wav"), 3u);
  w.face.answerOk = true;
  w.window.OnClicked(kIdStart);
  EXPECT_EQ(w.Results(), std::vector<std::string>{kOkText});
}

// Abort during a step of the second of three rows: a conversion stops at
// once, a read or a write in progress completes first (and a read's
// conversion then never starts); the third row stays untouched.
struct AbortCase {
  const char* name;
  std::vector<std::string> steps;
  std::string result;
};

TEST_F(BatchPanelTest, AbortAtEachStep) {
  const AbortCase cases[] = {
      {"reading", {kReading}, kAbortedText},
      {"converting", {kConverting}, kAbortedText},
      {"writing", {kConverting, kSaving}, kOkText},
  };
  WriteMusic(in_ / "1.wav", 0.5, 1);
  WriteMusic(in_ / "2.wav", kLongSeconds, 2);
  WriteMusic(in_ / "3.wav", 0.5, 3);
  for (const AbortCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(out_);
    fs::create_directories(out_);
    LayerWindow w;
    w.Start(WithFolders(in_, out_));
    const std::vector<FileRow> before = w.window.Rows().rows;
    bool abortWasOn = false;
    WhenAtStep(w, "2/3", c.steps, [&] {
      abortWasOn = w.face.Enabled(kIdAbort);
      w.window.OnClicked(kIdAbort);
    });
    w.window.OnClicked(kIdStart);
    EXPECT_TRUE(abortWasOn);
    EXPECT_EQ(w.Results(), (std::vector<std::string>{kOkText, c.result, ""}));
    EXPECT_EQ(w.window.Rows().rows[2].cells, before[2].cells);
    EXPECT_EQ(w.window.Rows().rows[2].outcome, before[2].outcome);
    EXPECT_EQ(fs::exists(out_ / "2.wav"), c.result == kOkText);
    if (c.result == kOkText) {
      EXPECT_EQ(fs::file_size(out_ / "2.wav"), fs::file_size(in_ / "2.wav") + 2);
    }
    EXPECT_FALSE(fs::exists(out_ / "3.wav"));
    EXPECT_EQ(w.face.messages, std::vector<std::string>{kFinishedMessage});
    EXPECT_EQ(w.face.texts.at(kIdGraphFileName), c.result == kOkText ? "2.wav" : "1.wav");
    ExpectIdleControls(w);
    EXPECT_TRUE(fs::is_empty(w.storeFolder.path()));

    // A new run takes the aborted row again.
    w.face.pump.onRound = nullptr;
    w.window.OnClicked(kIdStart);
    EXPECT_EQ(w.Results()[1], c.result == kOkText ? kSkipSameNameText : kOkText);
  }
}

// Closed while converting: the settings are saved, the worker ends, the
// message comes while the dialog is still up, then the dialog ends; no
// temporary file and no partial output remain.
TEST_F(BatchPanelTest, CloseDuringARun) {
  WriteMusic(in_ / "1.wav", 0.5, 1);
  WriteMusic(in_ / "2.wav", kLongSeconds, 2);
  WriteMusic(in_ / "3.wav", 0.5, 3);
  LayerWindow w(1 << 20);  // through temporary files
  w.Start(WithFolders(in_, out_));
  bool tempFilesInUse = false;
  bool closed = false;
  WhenAtStep(w, "2/3", {kConverting}, [&] {
    tempFilesInUse = !fs::is_empty(w.storeFolder.path());
    w.storage.values.clear();
    w.window.OnCloseRequested();
    closed = true;
  });
  int endedAtMessage = -1;
  w.face.onMessage = [&](const std::string&) { endedAtMessage = w.face.ended; };
  w.window.OnClicked(kIdStart);

  EXPECT_TRUE(closed);
  EXPECT_TRUE(tempFilesInUse);
  EXPECT_EQ(endedAtMessage, 0);
  EXPECT_EQ(w.face.ended, 1);
  EXPECT_EQ(w.face.messages, std::vector<std::string>{kFinishedMessage});
  EXPECT_TRUE(w.face.timers.empty());
  EXPECT_FALSE(w.lane.state.conversionThread.Holds());
  EXPECT_FALSE(w.lane.state.fileJobThread.Holds());
  EXPECT_EQ(w.Results(), (std::vector<std::string>{kOkText, kAbortedText, ""}));
  EXPECT_FALSE(fs::exists(out_ / "2.wav"));
  EXPECT_TRUE(fs::is_empty(w.storeFolder.path()));
  EXPECT_EQ(w.storage.values.at("READ_PATH"), in_.string());
  EXPECT_EQ(w.storage.values.at("GAIN"), "89.0");
}

// The first row that could be read starts playing by itself, and each
// newly converted row continues it.
TEST_F(BatchPanelTest, AutomaticPlay) {
  WriteEightBit(in_ / "a.wav");
  WriteMusic(in_ / "b.wav", 0.5, 1);
  WriteMusic(in_ / "c.wav", 0.5, 2);
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    fs::remove_all(out_);
    fs::create_directories(out_);
    LayerWindow w;
    Settings s = WithFolders(in_, out_);
    s.autoPlay = on ? 1 : 0;
    w.Start(s);
    EXPECT_FALSE(w.face.Enabled(kIdPlay));  // nothing converted yet
    w.window.OnClicked(kIdStart);
    EXPECT_EQ(w.Results()[1], kOkText);
    if (on) {
      ASSERT_EQ(w.audio.opened, std::vector<fs::path>{out_ / "b.wav"});
      w.audio.PlayedToEnd();
      w.face.Drain();
      EXPECT_EQ(w.audio.opened, (std::vector<fs::path>{out_ / "b.wav", out_ / "c.wav"}));
    } else {
      EXPECT_TRUE(w.audio.opened.empty());
      EXPECT_FALSE(w.window.Player().ContinuousPlay());
    }
    EXPECT_EQ(w.window.Player().Queue().convertedFirst, 1);
    EXPECT_EQ(w.window.Player().Queue().convertedLast, 2);
    w.window.OnClicked(kIdPlayStop);
  }
}

}  // namespace
}  // namespace tarvel::testing
