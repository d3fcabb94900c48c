/*
 * Checks the conversion between amplitudes and decibels, where 32767 stands at 100 dB, and the
 * number text, which must come out the same under any locale tried.
 */
#include "level/level_scale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>

#include "level/number_text.h"

namespace tarvel {
namespace {

TEST(LevelScale, DecibelsOfAmplitudes) {
  struct Case {
    double amplitude, db;
  };
  // A tenth of full scale is 20 dB less, hence 80. Zero, negative and NaN amplitudes give 0
  // instead of minus infinity or NaN.
  for (const Case& c : {Case{32767.0, 100.0}, Case{0.0, 0.0}, Case{-5.0, 0.0},
                        Case{std::numeric_limits<double>::quiet_NaN(), 0.0},
                        Case{32767.0 / 10.0, 80.0}}) {
    EXPECT_NEAR(AmplitudeToDb(c.amplitude), c.db, 1e-12) << c.amplitude;
  }
}

TEST(LevelScale, AmplitudesOfDecibelsNeverPassFullScale) {
  EXPECT_DOUBLE_EQ(DbToAmplitude(100.0), 32767.0);
  EXPECT_DOUBLE_EQ(DbToAmplitude(120.0), 32767.0);
  // 89 dB lies 11 dB under full scale: 32767 * 10^(-11/20) is about 9235.0.
  EXPECT_NEAR(DbToAmplitude(89.0), 9235.0, 0.05);
  EXPECT_DOUBLE_EQ(DbToAmplitude(89.0), 32767.0 * std::pow(10.0, -0.55));
  EXPECT_NEAR(AmplitudeToDb(DbToAmplitude(63.7)), 63.7, 1e-12);
}

TEST(FixedText, MatchesPrintfInTheCLocale) {
  std::setlocale(LC_ALL, "C");
  for (double v : {0.0, 89.05, 89.15, 88.96, -0.04, 0.0005, 12.34565, 99.999, 1e6 / 3}) {
    for (int decimals : {1, 3, 4}) {
      char expected[64];
      std::snprintf(expected, sizeof expected, "%.*f", decimals, v);
      EXPECT_EQ(FixedText(v, decimals), expected) << v << " " << decimals;
    }
  }
}

TEST(FixedText, IgnoresTheUsersLocale) {
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "ja_JP.UTF-8"}) {
    // A locale that is not installed gives null and is passed over.
    if (std::setlocale(LC_ALL, name) == nullptr) continue;
    EXPECT_EQ(FixedText(89.25, 3), "89.250") << name;
  }
  // The locale belongs to the whole process, so later tests need it put back.
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace tarvel
