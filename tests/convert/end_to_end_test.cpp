// One file through the three runners, as the batch run drives them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "convert/runners.h"
#include "convert/conversion_lane.h"
#include "level/fixed_text.h"
#include "level/store_fixture.h"

namespace tarvel {
namespace {

std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

TEST(EndToEnd, ReadConvertWriteThroughTheRunners) {
  for (int channels : {1, 2}) {
    testing::TempDir dir;
    auto samples = testing::MusicLike(channels, 44100 * 5 + 1, 31, 0.3, true);
    samples[1] = -32768;
    const auto input = dir / "in.wav";
    const auto output = dir / "out.wav";
    testing::WriteFileBytes(input, testing::MakeWav({.channels = static_cast<std::uint16_t>(channels)}, samples));

    ConversionLane lane(StoreSettings{dir.path()});
    auto& [state, store, result, ctx, partFiles] = lane;
    WaitPump pump;
    ASSERT_EQ(RunOpenWaveFile(input, state, store, pump), kDone) << state.status.Get();
    ASSERT_EQ(RunLevelConvert(89.0, ctx, pump), kDone) << state.status.Get();
    EXPECT_EQ(state.status.Get(), "OK");
    EXPECT_EQ(state.progressPercent.load(), 100);
    ASSERT_EQ(RunSaveWaveFile(output, state, store, pump), kDone) << state.status.Get();
    EXPECT_FALSE(store.IsAllocated());

    const auto bytes = testing::ReadFileBytes(output);
    const auto dataSize = static_cast<std::uint32_t>(samples.size() * 2);
    ASSERT_EQ(bytes.size(), 46u + dataSize);
    EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
    EXPECT_EQ(U32At(bytes, 4), 38u + dataSize);
    EXPECT_EQ(std::memcmp(bytes.data() + 12, "fmt ", 4), 0);
    EXPECT_EQ(U32At(bytes, 16), 18u);
    EXPECT_EQ(bytes[22], channels);
    EXPECT_EQ(U32At(bytes, 24), 44100u);
    EXPECT_EQ(std::memcmp(bytes.data() + 38, "data", 4), 0);
    EXPECT_EQ(U32At(bytes, 42), dataSize);
    std::vector<std::int16_t> out(samples.size());
    std::memcpy(out.data(), bytes.data() + 46, dataSize);
    EXPECT_EQ(std::count(out.begin(), out.end(), std::int16_t{-32768}), 0);
    EXPECT_EQ(result.outputLevel.substr(0, 2), "89");
    EXPECT_TRUE(result.graphValid);
  }
}

// Abort raised while the reader ran: the conversion meets it at once.
TEST(EndToEnd, ConversionAfterAnAbortStopsAtOnce) {
  testing::TempDir dir;
  const auto input = dir / "in.wav";
  testing::WriteFileBytes(input, testing::MakeWav({}, testing::MusicLike(2, 5000, 1, 0.5, false)));
  ConversionLane lane(StoreSettings{dir.path()});
  auto& [state, store, result, ctx, partFiles] = lane;
  WaitPump pump;
  ASSERT_EQ(RunOpenWaveFile(input, state, store, pump), kDone);
  state.abort = true;
  EXPECT_EQ(RunLevelConvert(89.0, ctx, pump), kFailed);
  EXPECT_EQ(state.status.Get(), kAbortedText);
  EXPECT_FALSE(store.IsAllocated());
}

}  // namespace
}  // namespace tarvel
