// The settings between the store and the window: what a missing value
// becomes, what the edits hand back, and what close saves.

#include <gtest/gtest.h>

#include "layer_window.h"

namespace tarvel::testing {
namespace {

TEST(SettingsExchange, MissingValuesTakeTheirDefaultsAndStoredFlagsAreParsed) {
  MapStorage storage;
  storage.values = {{"GAIN", "91.5"}, {"TONE", "0x10\n"}, {"OVER_WRITE", " 1\n"}, {"READ_PATH", "/in"}};
  bool restore = true;
  const Settings s = LoadSettings(storage, restore);
  EXPECT_FALSE(restore);  // no output folder stored
  EXPECT_EQ(s.targetText, "91.5");
  EXPECT_EQ(s.limitText, "0.1");
  EXPECT_EQ(s.tone, 16);
  EXPECT_EQ(s.overWrite, 1);
  EXPECT_EQ(s.autoPlay, 1);
  EXPECT_EQ(s.readPath, "/in");
}

TEST(SettingsExchange, SaveWritesEveryKeyAsText) {
  MapStorage storage;
  Settings s;
  s.limitText = "0.250";
  s.hizumiMode = 1;
  SaveSettings(storage, s);
  EXPECT_EQ(storage.values.size(), 13u);
  EXPECT_EQ(storage.values.at("HIZUMI_VAL"), "0.250");
  EXPECT_EQ(storage.values.at("HIZUMI_MODE"), "1\n");
  EXPECT_EQ(storage.values.at("GAIN"), "89");
  EXPECT_EQ(storage.flushes, 1);
  bool restore = false;
  EXPECT_EQ(LoadSettings(storage, restore).limitText, "0.250");
}

// Typed texts reach the settings as they stand; close saves them, stops
// both timers and ends the dialog once.
TEST(SettingsExchange, EditsComeBackAndCloseSavesThem) {
  LayerWindow w;
  w.Start(Settings{});
  w.window.OnEditChanged(kIdTargetEdit, "90.5");
  w.window.OnEditChanged(kIdLimitEdit, "abc");
  w.window.OnClicked(kIdTone);
  w.window.OnCloseRequested();
  w.window.OnCloseRequested();
  EXPECT_EQ(w.face.ended, 1);
  EXPECT_TRUE(w.face.timers.empty());
  EXPECT_EQ(w.storage.values.at("GAIN"), "90.5");
  EXPECT_EQ(w.storage.values.at("HIZUMI_VAL"), "abc");
  EXPECT_EQ(w.storage.values.at("TONE"), "0\n");
}

}  // namespace
}  // namespace tarvel::testing
