// Which controls are on at each moment of the window's life: a fresh start
// without folders, a start that restores them, inside a run, and after it.

#include <gtest/gtest.h>

#include "batch/batch_texts.h"
#include "layer_window.h"
#include "window/control_states.h"

namespace tarvel::testing {
namespace {

namespace fs = std::filesystem;

struct States {
  ControlId id;
  bool fresh;     // started without stored folders
  bool restored;  // started with both folders stored, nothing converted
  bool running;   // while the first row converts
  bool after;     // after the run's message
};

// The limiter is off: its edit stays off until a run's end turns every
// locked control on again.
constexpr States kTable[] = {
    {kIdStart, false, true, false, true},
    {kIdAbort, false, false, true, false},
    {kIdInputFolderButton, true, true, false, true},
    {kIdOutputFolderButton, true, true, false, true},
    {kIdTargetEdit, true, true, false, true},
    {kIdLimitEdit, false, false, false, true},
    {kIdOverWrite, true, true, false, true},
    {kIdTone, true, true, false, true},
    {kIdHizumiMode, true, true, false, true},
    {kIdAutoRecover, true, true, false, true},
    {kIdAutoPlay, true, true, false, true},
};

std::map<ControlId, bool> Snapshot(const FakeFace& face) {
  std::map<ControlId, bool> on;
  for (const States& s : kTable) on[s.id] = face.Enabled(s.id);
  return on;
}

TEST(ControlStates, FollowTheWindowsLife) {
  TempDir dir;
  WriteMusic(dir / "in/a.wav", 3.5, 0);
  fs::create_directories(dir / "out");

  LayerWindow fresh;
  fresh.Start(Settings{});
  LayerWindow w;
  Settings s = WithFolders(dir / "in", dir / "out");
  s.autoPlay = 0;
  w.Start(s);
  std::map<ControlId, bool> running;
  w.face.pump.onRound = [&] {
    if (running.empty() && w.lane.state.conversionRunning.load()) running = Snapshot(w.face);
  };
  w.window.OnClicked(kIdStart);
  ASSERT_EQ(w.Results(), std::vector<std::string>{kOkText});
  ASSERT_FALSE(running.empty());

  for (const States& row : kTable) {
    SCOPED_TRACE(row.id);
    EXPECT_EQ(fresh.face.Enabled(row.id), row.fresh);
    EXPECT_EQ(running.at(row.id), row.running);
    EXPECT_EQ(w.face.Enabled(row.id), row.after);
  }
  LayerWindow restored;
  restored.Start(s);
  for (const States& row : kTable) EXPECT_EQ(restored.face.Enabled(row.id), row.restored) << row.id;
}

TEST(ControlStates, StartUpShowsTheStoredFlagsAndStartsBothTimers) {
  LayerWindow w;
  Settings s;
  s.overWrite = 1;
  s.tone = 0;
  s.hizumiMode = 1;
  s.infolderPlay = 1;
  s.convPlay = 0;
  s.matchPlay = 1;
  s.targetText = "91.5";
  w.Start(s);
  EXPECT_TRUE(w.face.Checked(kIdOverWrite));
  EXPECT_FALSE(w.face.Checked(kIdTone));
  EXPECT_TRUE(w.face.Checked(kIdHizumiMode));
  EXPECT_TRUE(w.face.Enabled(kIdLimitEdit));
  EXPECT_TRUE(w.face.Checked(kIdInFolderPlay));
  EXPECT_FALSE(w.face.Checked(kIdConvPlay));
  EXPECT_TRUE(w.face.Checked(kIdMatchPlayItem));
  EXPECT_EQ(w.face.texts.at(kIdTargetEdit), "91.5");
  EXPECT_EQ(w.face.texts.at(kIdLimitEdit), "0.1");
  EXPECT_EQ(w.face.ranges.at(kIdPlayPosition), std::make_pair(0, 300));
  EXPECT_EQ(w.face.timers, (std::set<TimerId>{TimerId::kProgress, TimerId::kBlink}));
  EXPECT_EQ(w.face.busyShown, std::vector<std::string>{"起動中"});
  EXPECT_FALSE(w.face.busy);
}

// Clicks make each box agree with its flag; the limiter's box also turns
// the limit edit on and off.
TEST(ControlStates, OptionBoxesFollowTheirFlags) {
  LayerWindow w;
  w.Start(Settings{});
  Settings& s = w.window.CurrentSettings();
  for (ControlId id : kOptionBoxes) {
    SCOPED_TRACE(id);
    const bool before = w.face.Checked(id);
    w.window.OnClicked(id);
    EXPECT_EQ(w.face.Checked(id), !before);
    if (id == kIdHizumiMode) {
      EXPECT_EQ(w.face.Enabled(kIdLimitEdit), !before);
    }
    w.window.OnClicked(id);
    EXPECT_EQ(w.face.Checked(id), before);
  }
  w.window.OnClicked(kIdOverWrite);
  EXPECT_EQ(s.overWrite, 1);
  w.window.OnClicked(kIdMatchPlayItem);
  EXPECT_EQ(s.matchPlay, 1);
  EXPECT_TRUE(w.face.Checked(kIdMatchPlayItem));
}

}  // namespace
}  // namespace tarvel::testing
