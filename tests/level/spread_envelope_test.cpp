#include "level/spread_envelope.h"

#include <gtest/gtest.h>

#include <random>

#include "store_fixture.h"
#include "support/outcome_print.h"

namespace tarvel {
namespace {

using testing::Backing;
using testing::StoreFixture;
using Envelope = std::vector<std::uint16_t>;

// The envelope pass written out frame by frame over plain vectors.
Envelope Reference(const Envelope& e, double slope) {
  const auto n = static_cast<std::int64_t>(e.size());
  Envelope t(e.size());
  std::int64_t i = 0;
  while (i < n) {
    if (i <= 1 || i >= n - 2) {
      t[i] = e[i];
      ++i;
      continue;
    }
    const double h = e[i];
    t[i] = e[i];
    const double dp = h - t[i - 1];
    const double dn = e[i + 1] - h;
    if ((dn < 0 && dp >= 0) || (dn <= 0 && dp > 0)) {
      for (std::int64_t j = i - 1; j >= 0; --j) {
        const double v = h - slope * static_cast<double>(i - j);
        if (t[j] < v) t[j] = static_cast<std::uint16_t>(v); else break;
      }
      std::int64_t k = i + 1;
      for (; k < n; ++k) {
        const double v = h - slope * static_cast<double>(k - i);
        if (e[k] < v) t[k] = static_cast<std::uint16_t>(v); else break;
      }
      i = k;
    } else {
      t[i] = static_cast<std::uint16_t>(h);
      ++i;
    }
  }
  return t;
}

Envelope Spread(const Envelope& e, double slope, Backing backing) {
  StoreFixture fx(1, static_cast<std::int64_t>(e.size()), backing);
  testing::WriteFrameEnvelope(fx.store, e);
  fx.ctx.totalUnits = static_cast<double>(e.size());
  EXPECT_EQ(SpreadEnvelope(slope, fx.ctx), kDone);
  EXPECT_EQ(fx.ctx.unitsDone, static_cast<double>(e.size()));
  return testing::ReadFrameEnvelope(fx.store);
}

class SpreadEnvelopeModes : public ::testing::TestWithParam<Backing> {};

TEST_P(SpreadEnvelopeModes, KnownShapes) {
  struct Case {
    Envelope before;
    double slope;
    Envelope after;
  };
  const Case cases[] = {
      // One maximum, ramps of 3 per frame; frame 8 is an edge frame.
      {{0, 0, 0, 0, 10, 0, 0, 0, 0}, 3.0, {0, 1, 4, 7, 10, 7, 4, 1, 0}},
      // A plateau: both of its frames are maxima.
      {{0, 0, 5, 5, 0, 0}, 1.0, {3, 4, 5, 5, 4, 3}},
      // A flat stretch with equal neighbours is no maximum.
      {{7, 7, 7, 7, 7, 7, 7}, 1.0, {7, 7, 7, 7, 7, 7, 7}},
      // Up to four frames are all edge frames.
      {{0, 9, 0, 0}, 1.0, {0, 9, 0, 0}},
      {{5}, 1.0, {5}},
      {{}, 1.0, {}},
      // A lower maximum inside a higher ramp leaves the ramp alone.
      {{0, 0, 20, 0, 12, 0, 0, 0, 0, 0}, 2.0, {16, 18, 20, 18, 16, 14, 12, 10, 8, 6}},
      // Full scale and beyond 32767 stay whole.
      {{0, 0, 65535, 0, 0, 0}, 30000.0, {5535, 35535, 65535, 35535, 5535, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Reference(c.before, c.slope), c.after);
    EXPECT_EQ(Spread(c.before, c.slope, GetParam()), c.after);
  }
}

TEST_P(SpreadEnvelopeModes, MatchesTheFrameByFrameRuleOnRandomPeaks) {
  std::mt19937 rng(7);
  for (double slope : {0.003, 30.0, 0.7, 0.5, 1.0, 65535.0}) {
    Envelope e(20000);
    std::uniform_int_distribution<int> value(0, 32768);
    std::uniform_int_distribution<int> sparse(0, 9);
    for (auto& v : e) v = sparse(rng) == 0 ? static_cast<std::uint16_t>(value(rng)) : v;
    const Envelope after = Spread(e, slope, GetParam());
    EXPECT_EQ(after, Reference(e, slope)) << slope;
    for (std::size_t i = 0; i < e.size(); ++i) ASSERT_GE(after[i], e[i]) << i;
  }
}

// Every frame a new value: short ramps that end at every lane of a round,
// and plateaus of equal neighbours.
TEST_P(SpreadEnvelopeModes, MatchesTheFrameByFrameRuleOnDenseValues) {
  std::mt19937 rng(11);
  for (double slope : {0.003, 0.5, 2.5, 30.0, 300.0}) {
    Envelope e(30000);
    std::uniform_int_distribution<int> value(0, 65535);
    std::uniform_int_distribution<int> repeat(0, 3);
    for (std::size_t i = 0; i < e.size(); ++i) {
      e[i] = i > 0 && repeat(rng) == 0 ? e[i - 1] : static_cast<std::uint16_t>(value(rng));
    }
    EXPECT_EQ(Spread(e, slope, GetParam()), Reference(e, slope)) << slope;
  }
}

INSTANTIATE_TEST_SUITE_P(Backings, SpreadEnvelopeModes, ::testing::Values(Backing::Memory, Backing::Files));

// Ramps that cross the boundary of two windows, in both directions.
TEST(SpreadEnvelope, RampsCrossWindowsAlike) {
  const std::int64_t n = 4194304 + 300000;
  Envelope e(n, 0);
  e[4194304 + 1000] = 30000;  // backward ramp reaches into the first window
  e[4194304 - 2000] = 20000;  // forward ramp reaches into the second
  for (std::int64_t i = 0; i < n; i += 4099) e[i] = static_cast<std::uint16_t>(i % 3000);
  const Envelope expected = Reference(e, 0.003);
  EXPECT_EQ(Spread(e, 0.003, Backing::Memory), expected);
  EXPECT_EQ(Spread(e, 0.003, Backing::Files), expected);
}

TEST(SpreadEnvelope, AbortStopsWithTheAbortText) {
  StoreFixture fx(2, 100, Backing::Memory);
  testing::WriteFrameEnvelope(fx.store, Envelope(100, 1));
  fx.state.abort = true;
  EXPECT_EQ(SpreadEnvelope(30.0, fx.ctx), kFailed);
  EXPECT_EQ(fx.state.outcome.load(), Outcome::Aborted);
}

}  // namespace
}  // namespace tarvel
