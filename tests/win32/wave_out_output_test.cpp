// The waveOut output on ALSA's devices as Wine reaches them: with the
// launcher's "file" device over "null", what the device was handed is
// recorded, and must be the file's samples, whole and in order. Without a
// device every open fails (the player then passes the file over).

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>

#include "player/level_match.h"
#include "support/test_support.h"
#include "wav/wave_layout.h"
#include "win32/wave_out_output.h"

namespace tarvel {
namespace {

using testing::MakeWav;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WavSpec;
using testing::WriteFileBytes;
using win32::WaveOutOutput;

// Counts end-of-play notifications, posted from the feeder thread.
class Ends {
 public:
  void Post() {
    std::lock_guard lock(mutex_);
    ++count_;
    posted_.notify_all();
  }
  // False if `n` notifications have not come within a generous time: a
  // guard against a hang, not a measurement.
  bool WaitFor(int n) {
    std::unique_lock lock(mutex_);
    return posted_.wait_for(lock, std::chrono::seconds(30), [&] { return count_ >= n; });
  }
  int Count() {
    std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  int count_ = 0;
};

// Never zero, so the recording's silence cannot pass for it.
std::vector<std::int16_t> Ramp(std::size_t samples) {
  std::vector<std::int16_t> out(samples);
  for (std::size_t i = 0; i < samples; ++i) out[i] = std::int16_t(1 + (i * 37) % 30000) * (i % 2 ? -1 : 1);
  return out;
}

// The recording's samples: the body of its "data" chunk, to the end of the
// file (a recording cut off at exit may not have its sizes written).
std::vector<std::uint8_t> RecordedSamples(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  const char id[] = {'d', 'a', 't', 'a'};
  const auto at = std::search(bytes.begin(), bytes.end(), std::begin(id), std::end(id));
  if (at == bytes.end() || bytes.end() - at < 8) return {};
  return {at + 8, bytes.end()};
}

// Where the launcher's recording device writes (a Unix path), or empty.
std::filesystem::path RecordingPath() {
  const char* unix = std::getenv("TARVEL_PLAYED_WAV");
  if (unix == nullptr || *unix == '\0') return {};
  std::string dos = std::string("Z:") + unix;
  std::replace(dos.begin(), dos.end(), '/', '\\');
  return dos;
}

class WaveOutOutputTest : public ::testing::Test {
 protected:
  TempDir dir_;
  Ends ends_;
  WaveOutOutput output_{[this] { ends_.Post(); }};
};

}  // namespace

TEST_F(WaveOutOutputTest, PlaysTheFilesSamplesWholeAndInOrder) {
  const std::filesystem::path recording = RecordingPath();
  if (recording.empty()) GTEST_SKIP() << "no recording device (TARVEL_PLAYED_WAV) set up by the launcher";
  const std::vector<std::int16_t> samples = Ramp(44100);  // half a second of stereo
  const std::filesystem::path file = dir_ / "ramp.wav";
  WriteFileBytes(file, MakeWav(WavSpec{}, samples));

  std::uint32_t length = 0;
  ASSERT_EQ(output_.Open(file, std::nullopt, length), 0);
  EXPECT_EQ(length, 500u);
  ASSERT_EQ(output_.Play(0), 0);
  ASSERT_TRUE(ends_.WaitFor(1));
  EXPECT_EQ(output_.PositionMs(), 500u);
  output_.Close();
  EXPECT_EQ(ends_.Count(), 1);

  const std::vector<std::uint8_t> played = RecordedSamples(recording);
  const auto* want = reinterpret_cast<const std::uint8_t*>(samples.data());
  const std::size_t bytes = samples.size() * 2;
  // The device may add silence around the sound, nothing else.
  const auto start = std::search(played.begin(), played.end(), want, want + bytes);
  ASSERT_NE(start, played.end()) << "the samples are not in the recording of " << played.size() << " bytes";
  EXPECT_TRUE(std::all_of(played.begin(), start, [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(start + std::ptrdiff_t(bytes), played.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(WaveOutOutputTest, AStopEndsThePlayWithExactlyOneNotification) {
  if (RecordingPath().empty()) GTEST_SKIP() << "no recording device (TARVEL_PLAYED_WAV) set up by the launcher";
  const std::filesystem::path file = dir_ / "long.wav";
  WriteFileBytes(file, MakeWav(WavSpec{}, Ramp(2 * 44100 * 20)));
  std::uint32_t length = 0;
  ASSERT_EQ(output_.Open(file, std::nullopt, length), 0);
  ASSERT_EQ(output_.Play(1000), 0);
  EXPECT_EQ(output_.Stop(), 0);
  // The feeder has ended: whichever came first, the end or the stop, it
  // was posted once and only once.
  EXPECT_EQ(ends_.Count(), 1);
  EXPECT_EQ(output_.Stop(), 0);
  EXPECT_EQ(ends_.Count(), 1);
  // Played again from a later place, it ends once more.
  ASSERT_EQ(output_.Play(19900), 0);
  ASSERT_TRUE(ends_.WaitFor(2));
  output_.Close();
  EXPECT_EQ(ends_.Count(), 2);
}

TEST_F(WaveOutOutputTest, RefusesWhatItCannotPlayWithoutANotification) {
  std::uint32_t length = 123;
  EXPECT_NE(output_.Open(dir_ / "missing.wav", std::nullopt, length), 0);
  const std::filesystem::path floats = dir_ / "float.wav";
  WriteFileBytes(floats, MakeWav(WavSpec{3, 2, 44100, 32}, std::vector<std::int16_t>(400, 1)));
  EXPECT_NE(output_.Open(floats, std::nullopt, length), 0);
  EXPECT_NE(output_.Play(0), 0);
  EXPECT_NE(output_.Stop(), 0);
  if (!RecordingPath().empty()) {
    const std::filesystem::path file = dir_ / "short.wav";
    WriteFileBytes(file, MakeWav(WavSpec{}, Ramp(2 * 4410)));
    ASSERT_EQ(output_.Open(file, std::nullopt, length), 0);
    EXPECT_EQ(length, 100u);
    EXPECT_NE(output_.Play(101), 0);  // beyond the end
  }
  output_.Close();
  EXPECT_EQ(ends_.Count(), 0);
}

TEST_F(WaveOutOutputTest, AGainScalesTheSamplesOnTheirWayOut) {
  const std::filesystem::path recording = RecordingPath();
  if (recording.empty()) GTEST_SKIP() << "no recording device (TARVEL_PLAYED_WAV) set up by the launcher";
  const std::vector<std::int16_t> samples = Ramp(2 * 4410);
  const std::filesystem::path file = dir_ / "quiet.wav";
  WriteFileBytes(file, MakeWav(WavSpec{}, samples));
  std::uint32_t length = 0;
  ASSERT_EQ(output_.Open(file, 0.5, length), 0);
  ASSERT_EQ(output_.Play(0), 0);
  ASSERT_TRUE(ends_.WaitFor(1));
  output_.Close();

  std::vector<std::uint8_t> want(reinterpret_cast<const std::uint8_t*>(samples.data()),
                                 reinterpret_cast<const std::uint8_t*>(samples.data()) + samples.size() * 2);
  ScaleSamples(want, 0.5);
  const std::vector<std::uint8_t> played = RecordedSamples(recording);
  EXPECT_NE(std::search(played.begin(), played.end(), want.begin(), want.end()), played.end());
  // The file itself is never touched.
  EXPECT_EQ(ReadFileBytes(file), MakeWav(WavSpec{}, samples));
}

}  // namespace tarvel
