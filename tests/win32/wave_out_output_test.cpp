// The waveOut output on ALSA's devices as Wine reaches them: with the
// launcher's "file" device over "null", what the device was handed is
// recorded, and must be the file's samples, whole and in order. Without a
// device every open fails (the player then passes the file over). Wine's
// devices take the sound as fast as it comes; a fake device that plays a
// buffer only when the test says so stands for a real card's pace.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>

#include "player/level_match.h"
#include "support/end_count.h"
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
using win32::WaveOutCalls;
using win32::WaveOutOutput;

using Ends = testing::EndCount;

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

// A sound card at the test's pace: it holds the buffers written to it, in
// order, until the test plays the first of them, and counts its position in
// the frames it played since it was opened or reset, as a card does.
class PacedDevice {
 public:
  PacedDevice() { current_ = this; }
  ~PacedDevice() { current_ = nullptr; }
  PacedDevice(const PacedDevice&) = delete;
  PacedDevice& operator=(const PacedDevice&) = delete;

  static WaveOutCalls Calls() { return {Open, Close, Prepare, Unprepare, Write, Reset, Position}; }

  // Waits until the device holds `n` buffers; false if they never come.
  bool WaitForHeld(std::size_t n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return held_.size() == n; });
  }
  std::size_t Held() {
    std::lock_guard lock(mutex_);
    return held_.size();
  }
  // Plays the first buffer held, and tells the output it is done.
  void PlayOne() {
    std::lock_guard lock(mutex_);
    if (held_.empty()) return;
    WAVEHDR* header = held_.front();
    held_.pop_front();
    played_ += header->dwBufferLength / frameBytes_;
    header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    SetEvent(done_);
  }

 private:
  static MMRESULT WINAPI Open(LPHWAVEOUT device, UINT, LPCWAVEFORMATEX format, DWORD_PTR event, DWORD_PTR, DWORD) {
    current_->frameBytes_ = format->nBlockAlign;
    current_->done_ = reinterpret_cast<HANDLE>(event);
    *device = reinterpret_cast<HWAVEOUT>(current_);
    return MMSYSERR_NOERROR;
  }
  static MMRESULT WINAPI Close(HWAVEOUT) { return MMSYSERR_NOERROR; }
  static MMRESULT WINAPI Prepare(HWAVEOUT, LPWAVEHDR header, UINT) {
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
  }
  static MMRESULT WINAPI Unprepare(HWAVEOUT, LPWAVEHDR header, UINT) {
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
  }
  static MMRESULT WINAPI Write(HWAVEOUT, LPWAVEHDR header, UINT) {
    std::lock_guard lock(current_->mutex_);
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    current_->held_.push_back(header);
    current_->changed_.notify_all();
    return MMSYSERR_NOERROR;
  }
  static MMRESULT WINAPI Reset(HWAVEOUT) {
    std::lock_guard lock(current_->mutex_);
    for (WAVEHDR* header : current_->held_) header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    current_->held_.clear();
    current_->played_ = 0;
    SetEvent(current_->done_);
    current_->changed_.notify_all();
    return MMSYSERR_NOERROR;
  }
  static MMRESULT WINAPI Position(HWAVEOUT, LPMMTIME time, UINT) {
    std::lock_guard lock(current_->mutex_);
    time->wType = TIME_SAMPLES;
    time->u.sample = DWORD(current_->played_);
    return MMSYSERR_NOERROR;
  }

  static inline PacedDevice* current_ = nullptr;  // the fake's calls are plain functions
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<WAVEHDR*> held_;
  std::uint64_t played_ = 0;
  std::uint32_t frameBytes_ = 4;
  HANDLE done_ = nullptr;
};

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

// At a card's pace: the output keeps a few buffers ahead of the sound, no
// more; the position is what the card has played, not what it was handed;
// the end of the play comes once the card has played the last buffer, not
// when the last one is handed over.
TEST(WaveOutOutputAtACardsPace, KeepsAFewBuffersAheadAndEndsWhenTheCardHasPlayed) {
  TempDir dir;
  const std::filesystem::path file = dir / "second.wav";
  WriteFileBytes(file, MakeWav(WavSpec{}, Ramp(2 * 44100)));
  PacedDevice card;
  Ends ends;
  WaveOutOutput output([&] { ends.Post(); }, PacedDevice::Calls());
  std::uint32_t length = 0;
  ASSERT_EQ(output.Open(file, std::nullopt, length), 0);
  ASSERT_EQ(length, 1000u);

  // Half a second in: the card has played nothing of it yet.
  ASSERT_EQ(output.Play(500), 0);
  ASSERT_TRUE(card.WaitForHeld(4));
  EXPECT_EQ(output.PositionMs(), 500u);
  card.PlayOne();  // 4096 frames, 92 ms
  ASSERT_TRUE(card.WaitForHeld(4));  // one more handed in its place
  EXPECT_EQ(output.PositionMs(), 592u);

  // From the start, played to the end: 44100 frames are eleven buffers.
  ASSERT_EQ(output.Play(0), 0);
  ASSERT_TRUE(card.WaitForHeld(4));
  EXPECT_EQ(output.PositionMs(), 0u);
  for (int played = 0; played < 7; ++played) {
    card.PlayOne();
    ASSERT_TRUE(card.WaitForHeld(4)) << played;
  }
  // All of the file is handed over, four buffers are still to play.
  EXPECT_EQ(ends.Count(), 0);
  EXPECT_EQ(output.PositionMs(), 650u);  // 7 x 4096 frames
  for (int left = 4; left > 0; --left) {
    EXPECT_EQ(ends.Count(), 0) << left;
    card.PlayOne();
  }
  ASSERT_TRUE(ends.WaitFor(1));
  EXPECT_EQ(output.PositionMs(), 1000u);
  output.Close();
  EXPECT_EQ(ends.Count(), 1);
}

}  // namespace tarvel
