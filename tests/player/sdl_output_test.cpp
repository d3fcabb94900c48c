// The SDL output on SDL's own headless drivers: "disk" writes what the
// device is handed to a file (SDL_DISKAUDIODELAY=0: as fast as it can),
// "dummy" takes it in real time and drops it, and a driver that does not
// exist leaves SDL without sound. No sound card is needed.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>

#include "player/level_match.h"
#include "player/sdl_output.h"
#include "support/end_count.h"
#include "support/test_support.h"

namespace tarvel {
namespace {

using testing::MakeWav;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WavSpec;
using testing::WriteFileBytes;

using Ends = testing::EndCount;

class SdlOutputTest : public ::testing::Test {
 protected:
  TempDir dir;
  Ends ends;

  void UseDriver(const char* driver) {
    ::setenv("SDL_AUDIODRIVER", driver, 1);
    ::setenv("SDL_DISKAUDIOFILE", (dir / "device.raw").c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "0", 1);
  }
  std::filesystem::path Write(const std::string& name, const WavSpec& spec, const std::vector<std::int16_t>& samples) {
    WriteFileBytes(dir / name, MakeWav(spec, samples));
    return dir / name;
  }
  // What the device wrote, without the silence written while it was paused.
  std::vector<std::uint8_t> DeviceBytes(std::size_t frameBytes) {
    std::vector<std::uint8_t> bytes = ReadFileBytes(dir / "device.raw");
    std::size_t start = 0;
    while (start < bytes.size() && bytes[start] == 0) ++start;
    start -= start % frameBytes;
    return {bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end()};
  }
};

// The disk driver's file as a pipe the test reads: the sound thread cannot
// run further ahead of the reader than the pipe holds (under half a second
// of sound), so a play moves on as the test reads, however fast or busy
// the machine. Made before the device is opened; closed before it is.
class DevicePipe {
 public:
  explicit DevicePipe(const std::filesystem::path& path) {
    ::signal(SIGPIPE, SIG_IGN);  // a write after Close fails instead
    if (::mkfifo(path.c_str(), 0600) != 0) return;
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // no writer yet
    if (fd_ >= 0) ::fcntl(fd_, F_SETFL, 0);
  }
  ~DevicePipe() { Close(); }
  DevicePipe(const DevicePipe&) = delete;
  DevicePipe& operator=(const DevicePipe&) = delete;
  bool Open() const { return fd_ >= 0; }
  // Takes one piece of what the device wrote; false once it is closed.
  bool ReadSome() {
    char buffer[4096];
    ssize_t got;
    do {
      got = ::read(fd_, buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    return got > 0;
  }
  // A sound thread blocked on the full pipe then fails its write, so the
  // device can be closed.
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// A ramp that is never silent, so the start of the play shows in the output.
std::vector<std::int16_t> Ramp(std::size_t count, int top = 3000) {
  std::vector<std::int16_t> s(count);
  for (std::size_t i = 0; i < count; ++i) s[i] = static_cast<std::int16_t>(1 + int(i % std::size_t(top)));
  return s;
}

std::vector<std::uint8_t> Bytes(const std::vector<std::int16_t>& samples, std::size_t from) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = from; i < samples.size(); ++i) {
    out.push_back(static_cast<std::uint8_t>(samples[i] & 0xFF));
    out.push_back(static_cast<std::uint8_t>((samples[i] >> 8) & 0xFF));
  }
  return out;
}

// The output is the expected bytes followed by silence only.
void ExpectPlayed(const std::vector<std::uint8_t>& device, const std::vector<std::uint8_t>& expected) {
  ASSERT_GE(device.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), device.begin()));
  EXPECT_TRUE(std::all_of(device.begin() + static_cast<std::ptrdiff_t>(expected.size()), device.end(),
                          [](std::uint8_t b) { return b == 0; }));
}

TEST_F(SdlOutputTest, TheDeviceGetsTheFileFromTheStartPosition) {
  UseDriver("disk");
  const auto samples = Ramp(44100 * 2);
  const auto path = Write("stereo.wav", WavSpec{}, samples);
  {
    SdlOutput output([&] { ends.Post(); });
    std::uint32_t length = 0;
    ASSERT_EQ(output.Open(path, std::nullopt, length), 0);
    EXPECT_EQ(length, 1000u);
    ASSERT_EQ(output.Play(250), 0);
    ASSERT_TRUE(ends.WaitFor(1));
    EXPECT_EQ(output.PositionMs(), 1000u);
    // A stop after the end adds no second notification.
    ASSERT_EQ(output.Stop(), 0);
    output.Close();
  }
  EXPECT_EQ(ends.Count(), 1);
  ExpectPlayed(DeviceBytes(4), Bytes(samples, 11025 * 2));
}

TEST_F(SdlOutputTest, MatchingScalesAndSaturatesOnTheWayOut) {
  UseDriver("disk");
  std::vector<std::int16_t> samples = Ramp(4410 * 2);
  samples[100] = 30000;
  samples[101] = -30000;
  samples[102] = -32768;
  const auto path = Write("loud.wav", WavSpec{}, samples);
  const double gain = *LevelMatchGain(80.0, 83.5);
  {
    SdlOutput output([&] { ends.Post(); });
    std::uint32_t length = 0;
    ASSERT_EQ(output.Open(path, gain, length), 0);
    ASSERT_EQ(output.Play(0), 0);
    ASSERT_TRUE(ends.WaitFor(1));
  }
  std::vector<std::int16_t> scaled(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double v = std::trunc(samples[i] * gain);
    scaled[i] = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
  }
  EXPECT_EQ(scaled[100], 32767);
  EXPECT_EQ(scaled[102], -32768);
  ExpectPlayed(DeviceBytes(4), Bytes(scaled, 0));
  // The file itself is untouched.
  EXPECT_EQ(ReadFileBytes(path), MakeWav(WavSpec{}, samples));
}

TEST_F(SdlOutputTest, OtherRatesAndChannelCountsPlayUnchanged) {
  UseDriver("disk");
  for (auto [rate, channels] : {std::pair{22050u, 1}, {48000u, 3}}) {
    WavSpec spec;
    spec.sampleRate = rate;
    spec.channels = static_cast<std::uint16_t>(channels);
    const auto samples = Ramp(std::size_t(rate / 10) * std::size_t(channels));
    const auto path = Write("other.wav", spec, samples);
    std::filesystem::remove(dir / "device.raw");
    {
      SdlOutput output([&] { ends.Post(); });
      std::uint32_t length = 0;
      ASSERT_EQ(output.Open(path, std::nullopt, length), 0) << rate;
      EXPECT_EQ(length, 100u);
      ASSERT_EQ(output.Play(0), 0);
      ASSERT_TRUE(ends.WaitFor(ends.Count() + 1));
    }
    ExpectPlayed(DeviceBytes(2u * std::size_t(channels)), Bytes(samples, 0));
  }
}

TEST_F(SdlOutputTest, PositionMovesForwardWithinTheFile) {
  UseDriver("disk");
  const auto path = Write("long.wav", WavSpec{}, Ramp(44100 * 2 * 20));
  SdlOutput output([&] { ends.Post(); });
  DevicePipe device(dir / "device.raw");
  ASSERT_TRUE(device.Open());
  std::uint32_t length = 0;
  ASSERT_EQ(output.Open(path, std::nullopt, length), 0);
  ASSERT_EQ(output.Play(5000), 0);
  std::vector<std::uint32_t> seen{output.PositionMs()};
  while (ends.Count() == 0 && device.ReadSome()) seen.push_back(output.PositionMs());
  seen.push_back(output.PositionMs());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_GE(seen.front(), 5000u);
  EXPECT_EQ(seen.back(), length);
  // 15 s of sound through a pipe of under half a second: seen on its way.
  EXPECT_GT(std::set<std::uint32_t>(seen.begin(), seen.end()).size(), 10u);
}

TEST_F(SdlOutputTest, StopPostsTheOneNotificationOfThePlay) {
  UseDriver("disk");
  const auto path = Write("ten.wav", WavSpec{}, Ramp(44100 * 2 * 10));
  SdlOutput output([&] { ends.Post(); });
  DevicePipe device(dir / "device.raw");  // unread: the play cannot reach its end
  ASSERT_TRUE(device.Open());
  std::uint32_t length = 0;
  ASSERT_EQ(output.Open(path, std::nullopt, length), 0);
  ASSERT_EQ(output.Play(0), 0);
  ASSERT_EQ(output.Stop(), 0);
  EXPECT_EQ(ends.Count(), 1);
  const std::uint32_t stoppedAt = output.PositionMs();
  EXPECT_LT(stoppedAt, length);
  ASSERT_EQ(output.Stop(), 0);
  EXPECT_EQ(ends.Count(), 1);
  // Played again from where it stood, it ends once more.
  ASSERT_EQ(output.Play(9900), 0);
  while (ends.Count() < 2 && device.ReadSome()) {
  }
  EXPECT_EQ(ends.Count(), 2);
  device.Close();
  output.Close();
  EXPECT_NE(output.Play(0), 0);  // closed
}

TEST_F(SdlOutputTest, AStartAtTheEndEndsAtOnceAndBeyondItFails) {
  UseDriver("disk");
  const auto path = Write("short.wav", WavSpec{}, Ramp(441 * 2));
  {
    SdlOutput output([&] { ends.Post(); });
    std::uint32_t length = 0;
    ASSERT_EQ(output.Open(path, std::nullopt, length), 0);
    EXPECT_NE(output.Play(length + 1), 0);
    ASSERT_EQ(output.Play(length), 0);
    ASSERT_TRUE(ends.WaitFor(1));
  }
  ExpectPlayed(DeviceBytes(4), {});
}

TEST_F(SdlOutputTest, FilesItCannotPlayFailToOpen) {
  UseDriver("disk");
  std::vector<std::int16_t> samples = Ramp(200);
  WavSpec eightBit;
  eightBit.bitsPerSample = 8;
  WavSpec floats;
  floats.formatTag = 3;
  std::vector<std::uint8_t> noData = MakeWav(WavSpec{}, samples);
  noData.resize(36);  // header and "fmt " only
  std::vector<std::uint8_t> cutShort = MakeWav(WavSpec{}, samples);
  cutShort.resize(cutShort.size() - 10);
  WriteFileBytes(dir / "8bit.wav", MakeWav(eightBit, samples));
  WriteFileBytes(dir / "float.wav", MakeWav(floats, samples));
  WriteFileBytes(dir / "nodata.wav", noData);
  WriteFileBytes(dir / "cut.wav", cutShort);
  WriteFileBytes(dir / "text.wav", {'h', 'e', 'l', 'l', 'o'});
  std::filesystem::create_directory(dir / "folder.wav");
  SdlOutput output([&] { ends.Post(); });
  for (const char* name : {"8bit.wav", "float.wav", "nodata.wav", "cut.wav", "text.wav", "folder.wav", "missing.wav"}) {
    std::uint32_t length = 77;
    EXPECT_NE(output.Open(dir / name, std::nullopt, length), 0) << name;
    EXPECT_NE(output.Play(0), 0) << name;
  }
  EXPECT_EQ(ends.Count(), 0);
}

TEST_F(SdlOutputTest, TheDummyDriverPlaysSilentlyToTheEnd) {
  UseDriver("dummy");
  const auto path = Write("tenth.wav", WavSpec{}, Ramp(4410 * 2));
  SdlOutput output([&] { ends.Post(); });
  std::uint32_t length = 0;
  ASSERT_EQ(output.Open(path, std::nullopt, length), 0);
  ASSERT_EQ(output.Play(0), 0);
  ASSERT_TRUE(ends.WaitFor(1));
  EXPECT_EQ(output.PositionMs(), 100u);
}

TEST_F(SdlOutputTest, WithoutADriverEveryOpenFails) {
  UseDriver("no-such-driver");
  const auto path = Write("any.wav", WavSpec{}, Ramp(200));
  SdlOutput output([&] { ends.Post(); });
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::uint32_t length = 0;
    EXPECT_NE(output.Open(path, std::nullopt, length), 0);
    EXPECT_NE(output.Play(0), 0);
    EXPECT_NE(output.Stop(), 0);
    EXPECT_EQ(output.PositionMs(), 0u);
  }
  EXPECT_EQ(ends.Count(), 0);
}

TEST_F(SdlOutputTest, SignalsKeepTheirHandlers) {
  UseDriver("disk");
  const auto path = Write("any.wav", WavSpec{}, Ramp(200));
  const auto handler = [](int signal) {
    struct sigaction action {};
    ::sigaction(signal, nullptr, &action);
    return action.sa_handler;
  };
  const auto interrupt = handler(SIGINT), terminate = handler(SIGTERM);
  SdlOutput output([&] { ends.Post(); });
  std::uint32_t length = 0;
  ASSERT_EQ(output.Open(path, std::nullopt, length), 0);
  EXPECT_EQ(handler(SIGINT), interrupt);
  EXPECT_EQ(handler(SIGTERM), terminate);
}

TEST(LevelMatchTest, GainComesFromTwoFiniteLevels) {
  EXPECT_DOUBLE_EQ(*LevelMatchGain(80.0, 86.0), std::pow(10.0, 0.3));
  EXPECT_DOUBLE_EQ(*LevelMatchGain(89.0, 89.0), 1.0);
  const std::optional<double> none;
  for (auto [in, out] : {std::pair{none, std::optional(86.0)}, {80.0, none}, {0.0, 1e308}}) {
    EXPECT_FALSE(LevelMatchGain(in, out)) << in.value_or(-1) << " " << out.value_or(-1);
  }
}

TEST(LevelMatchTest, SamplesAreTruncatedAndSaturated) {
  std::vector<std::uint8_t> bytes = {0x10, 0x27, 0xF0, 0xD8, 0x00, 0x80, 0xFF, 0x7F, 0x03, 0x00, 0x2A};
  ScaleSamples(bytes, 3.5);
  // 10000 → 32767, -10000 → -32768, -32768 → -32768, 32767 → 32767, 3 → 10
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xFF, 0x7F, 0x00, 0x80, 0x00, 0x80, 0xFF, 0x7F, 0x0A, 0x00, 0x2A}));
  std::vector<std::uint8_t> small = {0x07, 0x00, 0xF9, 0xFF};  // 7, -7
  ScaleSamples(small, 0.5);
  EXPECT_EQ(small, (std::vector<std::uint8_t>{0x03, 0x00, 0xFD, 0xFF}));  // 3, -3
}

}  // namespace
}  // namespace tarvel
