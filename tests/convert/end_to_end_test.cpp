// One file through the three runners, as the batch run drives them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "convert/runners.h"
#include "convert/conversion_lane.h"
#include "level/number_text.h"
#include "level/store_fixture.h"
#include "support/outcome_print.h"

namespace tarvel {
namespace {

// Reads a little-endian value: the bytes 44 AC 00 00 give 0xAC44 = 44100. The top byte is widened
// to unsigned before the shift, since a byte of 0x80 or more would otherwise reach the sign bit of
// an int. The caller must make sure that four bytes exist from `at` on.
std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

TEST(EndToEnd, ReadConvertWriteThroughTheRunners) {
  for (int channels : {1, 2}) {
    testing::TempDir dir;
    auto samples = testing::MusicLike(channels, 44100 * 5 + 1, 31, 0.3, true);
    // Plants the one 16-bit value that has no positive counterpart; the count further down expects
    // none of it in the output.
    samples[1] = -32768;
    const auto input = dir / "in.wav";
    const auto output = dir / "out.wav";
    testing::WriteFileBytes(input, testing::MakeWav({.channels = static_cast<std::uint16_t>(channels)}, samples));

    ConversionLane lane(StoreSettings{dir.path()});
    // The names bind by reference to the lane's own members in their declaration order, so the
    // three runners work on one shared state and store.
    auto& [state, store, result, ctx, partFiles] = lane;
    WaitPump pump;
    ASSERT_EQ(RunOpenWaveFile(input, state, store, pump), kDone) << state.outcome.load();
    ASSERT_EQ(RunLevelConvert(89.0, ctx, pump), kDone) << state.outcome.load();
    EXPECT_EQ(state.outcome.load(), Outcome::Ok);
    EXPECT_EQ(state.progressPercent.load(), 100);
    ASSERT_EQ(RunSaveWaveFile(output, state, store, pump), kDone) << state.outcome.load();
    // Saving is the last use of the samples, and the store has to be released by the time it
    // returns.
    EXPECT_FALSE(store.IsAllocated());

    const auto bytes = testing::ReadFileBytes(output);
    const auto dataSize = static_cast<std::uint32_t>(samples.size() * 2);
    // The header written is 46 bytes: 12 for RIFF and WAVE, 8 + 18 for the fmt chunk and 8 for the
    // data chunk's head. The RIFF size leaves out its own first 8 bytes, hence 38 plus the data.
    // Whole 16-bit samples make an even size, so no pad byte follows.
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
    // Only the first two characters count, so a text from 89.0 to 89.9 passes. A missing figure
    // turns into 0.0 and fails here without an exception.
    EXPECT_EQ(FixedText(result.outputDb.value_or(0.0), 1).substr(0, 2), "89");
    EXPECT_TRUE(result.graphValid);
  }
}

// A WAV file of whole frames of music-like samples and `trailing` bytes
// of a partial frame after them (and the pad byte of an odd chunk).
std::vector<std::uint8_t> WavWithPartialFrame(int channels, std::int64_t frames, const std::vector<std::uint8_t>& trailing) {
  const auto samples = testing::MusicLike(channels, frames, 7, 0.5, true);
  std::vector<std::uint8_t> bytes = testing::MakeWav({.channels = static_cast<std::uint16_t>(channels)}, samples);
  const auto dataSize = static_cast<std::uint32_t>(samples.size() * 2 + trailing.size());
  bytes.insert(bytes.end(), trailing.begin(), trailing.end());
  if (dataSize % 2 != 0) bytes.push_back(0);
  // The RIFF size counts the pad byte, the data size does not. One mono frame with one trailing
  // byte has 3 data bytes, so the RIFF size is 36 + 3 + 1 = 40 and the file has 48 bytes.
  const std::uint32_t riffSize = 36 + dataSize + (dataSize & 1);
  for (int i = 0; i < 4; ++i) {
    bytes[4 + i] = static_cast<std::uint8_t>(riffSize >> (8 * i));
    bytes[40 + i] = static_cast<std::uint8_t>(dataSize >> (8 * i));
  }
  return bytes;
}

// The bytes a conversion writes; none when a step fails.
std::vector<std::uint8_t> ConvertFile(const std::filesystem::path& input, const StoreSettings& settings) {
  const auto output = settings.tempFolder / "out.wav";
  ConversionLane lane(settings);
  WaitPump pump;
  // The steps depend on each other, and the short circuit keeps a later one from running after a
  // failure.
  if (RunOpenWaveFile(input, lane.state, lane.store, pump) != kDone ||
      RunLevelConvert(89.0, lane.context, pump) != kDone ||
      RunSaveWaveFile(output, lane.state, lane.store, pump) != kDone) {
    ADD_FAILURE() << lane.state.outcome.load();
    return {};
  }
  return testing::ReadFileBytes(output);
}

// A data chunk that ends in part of a frame: in memory and in files the
// whole frames are converted alike and the partial frame is written back
// as it was read.
TEST(EndToEnd, PartialFrameAtTheEndIsWrittenBackAsReadInBothModes) {
  const std::vector<std::uint8_t> tail = {0x11, 0x22, 0x33};
  struct Case {
    int channels;
    std::int64_t frames;
    std::size_t trailing;
  };
  // The trailing count stays below the frame size of channels * 2 bytes, or it would add a whole
  // frame. For {2, 1, 3} the data is 4 + 3 = 7 bytes, and with the pad byte the output has 46 + 7
  // + 1 = 54.
  const Case cases[] = {
      {1, 44100 * 4 + 3, 1}, {2, 44100 * 4 + 1, 1}, {2, 44100 * 4, 2}, {2, 44100 * 4 + 7, 3},
      {1, 1, 1},             {2, 1, 3},             {1, 1, 0},         {2, 1, 0},
      {1, 44100 * 3, 0},     {2, 44100 * 3 + 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.channels << " channels, " << c.frames << " frames + " << c.trailing);
    testing::TempDir dir;
    const std::vector<std::uint8_t> trailing(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(c.trailing));
    const auto input = dir / "in.wav";
    testing::WriteFileBytes(input, WavWithPartialFrame(c.channels, c.frames, trailing));
    // Each mode gets its own folder, because ConvertFile always names its output out.wav.
    std::filesystem::create_directory(dir / "memory");
    std::filesystem::create_directory(dir / "files");
    const auto memory = ConvertFile(input, {dir / "memory", std::uint64_t{1} << 40});
    const auto files = ConvertFile(input, {dir / "files", 0, kViewFrames, true});
    const std::size_t dataSize = static_cast<std::size_t>(c.frames * c.channels * 2) + c.trailing;
    ASSERT_EQ(memory.size(), 46 + dataSize + dataSize % 2);
    EXPECT_TRUE(memory == files);
    EXPECT_EQ(std::vector<std::uint8_t>(memory.begin() + 46 + (dataSize - c.trailing), memory.begin() + 46 + dataSize),
              trailing);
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
  // Raised only after the reader has finished, so there is an allocated store that the conversion
  // must release although it does no work.
  state.abort = true;
  EXPECT_EQ(RunLevelConvert(89.0, ctx, pump), kFailed);
  EXPECT_EQ(state.outcome.load(), Outcome::Aborted);
  EXPECT_FALSE(store.IsAllocated());
}

}  // namespace
}  // namespace tarvel
