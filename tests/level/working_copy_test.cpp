/*
 * Checks the conversion between a store's raw 16-bit samples and its float working copy. The
 * working copy has two slots per frame even for mono, so the sample of frame f and channel c is at
 * 2 * f + c there and at f * channels + c in the raw data. The first test fixes the rounding rule
 * on single values; the others run whole passes over a store fixture, in memory and on files.
 */
#include "level/working_copy.h"

#include <gtest/gtest.h>

#include <limits>

#include "store_fixture.h"
#include "support/outcome_print.h"

namespace tarvel {
namespace {

using testing::Backing;
using testing::StoreFixture;

TEST(FromWorkingCopy, TruncatesAndClampsNeverToMinus32768) {
  struct Case {
    float x;
    std::int16_t sample;
  };
  const Case cases[] = {{32767.0f, 32767},  {32767.5f, 32767},   {40000.0f, 32767},
                        {-32767.0f, -32767}, {-32767.5f, -32767}, {-40000.0f, -32767},
                        {-32768.0f, -32767}, {1.9f, 1},           {-1.9f, -1},
                        {0.5f, 0},           {-0.0f, 0},          {1e30f, 32767}};
  for (const Case& c : cases) EXPECT_EQ(SampleFromWorking(c.x), c.sample) << c.x;
}

class WorkingCopyModes : public ::testing::TestWithParam<Backing> {};

// The same rule through the pass, for every channel count and position in
// a block (the stereo loop converts four frames at a time).
TEST_P(WorkingCopyModes, FromWorkingCopyAppliesTheRuleEverywhere) {
  // Seventeen values leave one frame over after four groups of four, so the remainder of the
  // stereo loop is covered too. The second channel is shifted by five: frame 0 holds 32767.0 on
  // the left and -40000.0 on the right, which shows swapped channels.
  const std::vector<float> values = {32767.0f, 32767.5f, 40000.0f, -32767.0f, -32767.5f, -40000.0f,
                                     -32768.0f, 1.9f, -1.9f, 0.5f, -0.0f, 1e30f, -1e30f, 123.99f,
                                     std::numeric_limits<float>::quiet_NaN(), -7.0f, 3.0f};
  for (int channels : {1, 2}) {
    const auto frames = static_cast<std::int64_t>(values.size());
    StoreFixture fx(channels, frames, GetParam());
    std::vector<float> slots(2 * frames, 0.0f);
    for (std::int64_t f = 0; f < frames; ++f) {
      for (int c = 0; c < channels; ++c) slots[2 * f + c] = values[(f + 5 * c) % frames];
    }
    testing::WriteWorking(fx.store, slots);
    fx.ctx.totalUnits = 1.0;
    ASSERT_EQ(FromWorkingCopy(fx.ctx), kDone);
    const auto raw = testing::ReadRaw(fx.store);
    for (std::int64_t f = 0; f < frames; ++f) {
      for (int c = 0; c < channels; ++c) {
        EXPECT_EQ(raw[f * channels + c], SampleFromWorking(slots[2 * f + c])) << f << " " << c;
      }
    }
  }
}

TEST_P(WorkingCopyModes, RoundTripChangesOnlyMinus32768) {
  for (int channels : {1, 2}) {
    const std::int64_t frames = 70000;  // more than one block
    StoreFixture fx(channels, frames, GetParam());
    std::vector<std::int16_t> raw(frames * channels);
    // The cast keeps the low 16 bits, and since 7919 is odd, 65536 successive indexes give every
    // 16-bit value once; 70000 or more samples therefore cover them all.
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::int16_t>(i * 7919 - 32768);
    raw[3] = -32768;
    testing::WriteRaw(fx.store, raw);
    // The two passes together count 2 * frames * channels units, half of this total, hence the 50
    // percent below.
    fx.ctx.totalUnits = 4.0 * frames * channels;
    ASSERT_EQ(ToWorkingCopy(fx.ctx), kDone);
    const auto working = testing::ReadWorking(fx.store);
    // Raw sample 3 is frame 3 in mono, slot 6, but the right channel of frame 1 in stereo, slot 3.
    EXPECT_EQ(working[2 * (3 / channels) + 3 % channels], -32768.0f);
    for (std::int64_t f = 0; f < frames; ++f) {
      for (int c = 0; c < channels; ++c) {
        ASSERT_EQ(working[2 * f + c], static_cast<float>(raw[f * channels + c])) << f;
      }
    }
    ASSERT_EQ(FromWorkingCopy(fx.ctx), kDone);
    auto expected = raw;
    for (auto& s : expected) s = s == -32768 ? -32767 : s;
    EXPECT_EQ(testing::ReadRaw(fx.store), expected) << channels;
    EXPECT_EQ(fx.ctx.unitsDone, 2.0 * frames * channels);
    EXPECT_EQ(fx.state.progressPercent.load(), 50);
  }
}

TEST_P(WorkingCopyModes, AbortStopsWithTheAbortText) {
  StoreFixture fx(2, 1000, GetParam());
  fx.state.abort = true;
  EXPECT_EQ(ToWorkingCopy(fx.ctx), kFailed);
  EXPECT_EQ(fx.state.outcome.load(), Outcome::Aborted);
}

INSTANTIATE_TEST_SUITE_P(Backings, WorkingCopyModes, ::testing::Values(Backing::Memory, Backing::Files));

}  // namespace
}  // namespace tarvel
