/*
 * Tests what is settled before a batch converts anything: typed texts become numbers, the target
 * and the limit are accepted, rewritten or rejected, and output folders are made. The first two
 * parts are tables of texts with their expected results. The same lenient reading shows in both,
 * as " 75.55xyz" is accepted as a target of 75.5. The folder test works on a real temporary
 * folder, and its steps build on the levels made before them.
 */
#include "batch/batch_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "batch/output_folders.h"
#include "platform/folders.h"
#include "support/test_support.h"

namespace tarvel {
namespace {
namespace fs = std::filesystem;

// The longest numeric prefix after leading blanks counts and the rest is ignored; with no such
// prefix the result is 0. In "1e+" the exponent has no digits, so only the 1 is taken.
TEST(ParseNumber, FollowsTheCLibraryRules) {
  const struct {
    const char* text;
    double value;
  } cases[] = {{"89", 89.0},      {"  89.5dB", 89.5}, {"\t+60", 60.0}, {"-1", -1.0},   {"abc", 0.0},
               {"", 0.0},         {".5", 0.5},        {"5.", 5.0},     {"1e1", 10.0},  {"1e", 1.0},
               {"1e+", 1.0},      {"0x1A", 26.0},     {"0x", 0.0},     {"0x.8", 0.5},  {"89,5", 89.0},
               {"1e-999", 0.0},   {"８９", 0.0},      {"9 9", 9.0}};
  for (const auto& c : cases) EXPECT_EQ(ParseNumber(c.text), c.value) << c.text;
  EXPECT_EQ(ParseNumber("1e999"), HUGE_VAL);
  EXPECT_EQ(ParseNumber("-inf"), -HUGE_VAL);
  // NaN equals nothing, itself included, so it cannot be a row of the table.
  EXPECT_TRUE(std::isnan(ParseNumber("nan")));
}

// The target must lie in 60 to 99 and the limit in 0 to 20, ends included. Range is judged before
// digits are cut: 99.01 fails although it would cut to 99.0. Accepted values are cut, not rounded,
// so 89.99 becomes 89.9 in both text and number.
TEST(CheckNumericSettings, AcceptsRewritesOrRejects) {
  const struct {
    const char* target;
    const char* limit;
    std::optional<Notice> failure;
    const char* targetAfter;
    const char* limitAfter;
    double targetDb;
    double limitValue;
  } cases[] = {
      {"89", "0.1", std::nullopt, "89.0", "0.100", 89.0, 0.1},
      {"60", "0", std::nullopt, "60.0", "0.000", 60.0, 0.0},
      {"99", "20", std::nullopt, "99.0", "20.000", 99.0, 20.0},
      {"89.99", "0.1239", std::nullopt, "89.9", "0.123", 89.9, 0.123},
      {" 75.55xyz", "1.9999", std::nullopt, "75.5", "1.999", 75.5, 1.999},
      {"abc", "0.1", Notice::TargetRange, "abc", "0.1", 0, 0},
      {"59.99", "0.1", Notice::TargetRange, "59.99", "0.1", 0, 0},
      {"99.01", "0.1", Notice::TargetRange, "99.01", "0.1", 0, 0},
      {"nan", "0.1", Notice::TargetRange, "nan", "0.1", 0, 0},
      {"89", "20.0001", Notice::LimitRange, "89.0", "20.0001", 0, 0},
      {"89", "-0.001", Notice::LimitRange, "89.0", "-0.001", 0, 0},
      {"89", "nan", Notice::LimitRange, "89.0", "nan", 0, 0},
  };
  for (const auto& c : cases) {
    const CheckedSettings result = CheckNumericSettings({c.target, c.limit});
    SCOPED_TRACE(std::string(c.target) + " / " + c.limit);
    // The numbers are compared only on success; the zeros in the failing rows are never looked at.
    if (c.failure) {
      EXPECT_EQ(result.failure, c.failure);
    } else {
      EXPECT_TRUE(result.Ok());
      EXPECT_DOUBLE_EQ(result.targetDb, c.targetDb);
      EXPECT_DOUBLE_EQ(result.distortionLimit, c.limitValue);
    }
    // Checked on failure too: a bad target leaves both texts alone, but a bad limit comes after
    // the target was already rewritten to "89.0".
    EXPECT_EQ(result.texts.targetText, c.targetAfter);
    EXPECT_EQ(result.texts.limitText, c.limitAfter);
  }
}

TEST(MakeOutputFolders, CreatesMissingLevelsAndReportsFailures) {
  testing::TempDir dir;
  const fs::path out = dir / "out";
  int pumped = 0;
  EXPECT_TRUE(MakeOutputFolders(out / "a" / "b" / "", [&] { ++pumped; }));
  EXPECT_TRUE(fs::is_directory(out / "a" / "b"));
  // Three levels were missing (out, a and b), and the callback must have run at least once for
  // each.
  EXPECT_GE(pumped, 3);
  EXPECT_TRUE(MakeOutputFolders(out / "a" / "b"));  // nothing left to create
  EXPECT_TRUE(MakeOutputFolders(out.string() + "//c///"));
  EXPECT_TRUE(fs::is_directory(out / "c"));

  std::ofstream(out / "file") << "x";
  EXPECT_FALSE(MakeOutputFolders(out / "file" / "deeper" / ""));
  EXPECT_FALSE(fs::exists(out / "file" / "deeper"));

  // Past the 260 characters where Windows's usual path form stops.
  fs::path deep = out;
  // Each level adds 41 characters, so the whole path grows long while every single name stays
  // short enough for the file system.
  for (char level = 'd'; deep.native().size() < 300; ++level) deep /= std::string(40, level);
  EXPECT_TRUE(MakeOutputFolders(deep));
  std::error_code ec;
  EXPECT_EQ(platform::FactsOf(deep, ec).type, fs::file_type::directory) << ec.message();
}

}  // namespace
}  // namespace tarvel
