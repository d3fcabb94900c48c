// A conversion long enough that the 3-second window, the envelope ramps and
// every pass cross the first window boundary of the store.

#include <gtest/gtest.h>

#include "conversion_helpers.h"

namespace tarvel {
namespace {

using testing::Backing;
using testing::Convert;
using testing::Converted;

TEST(LevelConvert, MemoryAndFilesGiveTheSameBytesAndTexts) {
  const std::int64_t n = 4194304 + 150000;
  const auto samples = testing::MusicLike(2, n, 17, 0.6, true);
  const Converted memory = Convert(samples, 2, 89.0, Backing::Memory);
  const Converted files = Convert(samples, 2, 89.0, Backing::Files);
  ASSERT_EQ(memory.code, kDone);
  ASSERT_EQ(files.code, kDone);
  EXPECT_TRUE(memory.raw == files.raw);
  for (auto figure : {&ConversionResult::inputDb, &ConversionResult::outputDb, &ConversionResult::distortion,
                      &ConversionResult::repair, &ConversionResult::lowGain, &ConversionResult::highGain}) {
    EXPECT_EQ(memory.result.*figure, files.result.*figure);
  }
  EXPECT_EQ(memory.result.display.afterMax, files.result.display.afterMax);
  EXPECT_EQ(memory.result.display.beforeMin, files.result.display.beforeMin);
}

}  // namespace
}  // namespace tarvel
