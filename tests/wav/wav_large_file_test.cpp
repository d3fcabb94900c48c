// Over 2 GiB of stereo data: the working copy passes 4 GiB, so the store is
// file-backed whatever the budget, and its windows lie beyond 4 GiB.
// Labelled slow: it moves a few gigabytes through the disk.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

#include "support/test_support.h"
#include "wav/wave_io.h"
#include "wav_test_util.h"
#include "support/outcome_print.h"

namespace tarvel {
namespace {

using namespace tarvel::testing;

void WriteAt(const std::filesystem::path& path, std::uint64_t offset, const Bytes& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
            static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// Beside the build rather than in the temp folder, which may live in memory.
class LocalDir {
 public:
  LocalDir() : path_(std::filesystem::current_path() / ("wav-large-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~LocalDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

TEST(WavLargeFile, ReadsAndWritesOver2GiBOfStereoThroughWindowsPast4GiB) {
  LocalDir dir;
  // The temporary files are reserved, not sparse: about 8.5 GiB, plus the output.
  constexpr std::uintmax_t kDiskNeeded = 11ull << 30;
  if (std::filesystem::space(dir.path()).available < kDiskNeeded) {
    GTEST_SKIP() << "needs 11 GiB of free disk beside the build";
  }
  constexpr std::uint32_t kDataSize = 0x80000000u + 4 * 1000 + 3;  // odd: a partial frame and a pad byte
  constexpr std::uint64_t kFrames = kDataSize / 4;
  constexpr Frames kLastWindow = 536870912;  // 2^29 frames: working copy at 4 GiB
  const auto input = dir / "big.wav";

  // A sparse input: the header, then holes, with markers at both ends.
  Bytes header;
  PutId(header, "RIFF");
  PutU32(header, 36 + kDataSize);
  PutId(header, "WAVE");
  header = Concat({header, Chunk("fmt ", FmtPayload(1, 2, 44100, 16))});
  PutId(header, "data");
  PutU32(header, kDataSize);
  WriteFileBytes(input, header);
  std::filesystem::resize_file(input, header.size() + kDataSize);
  const Bytes head = SampleBytes(64, 1), tail = SampleBytes(64, 2);
  WriteAt(input, header.size(), head);
  WriteAt(input, header.size() + kDataSize - 64, tail);

  JobState state;
  SampleStore store({dir.path(), 1ull << 40});
  FileJob read{input};
  ASSERT_EQ(OpenWaveFile(read, state, store), kDone) << state.outcome.load();
  ASSERT_EQ(store.Mode(), StoreMode::FileBacked);
  ASSERT_EQ(store.FrameCount(), kFrames);

  store.InvalidateWindows();
  ASSERT_EQ(store.MapStoreWindows({true, true, true, true}, kLastWindow + 5, state), kDone);
  EXPECT_EQ(store.WindowBase(), kLastWindow);
  EXPECT_EQ(store.CoveredEnd(), static_cast<std::int64_t>(kFrames + 1));
  // The last whole frame holds the marker's bytes that precede the partial frame.
  std::int16_t last[2];
  std::memcpy(last, tail.data() + 64 - 3 - 4, 4);
  EXPECT_EQ(store.RawFramesAt(kFrames - 1)[0], last[0]);
  EXPECT_EQ(store.RawFramesAt(kFrames - 1)[1], last[1]);
  store.WorkingCopyAt(kLastWindow)[0] = 2.5f;
  store.RawFramesAt(kLastWindow)[1] = 0x1234;
  store.UnmapWindows({true, true, true, true});
  const Bytes wc = ReadBytesAt(dir / kTempWorkingCopy, 4294967296ull, 4);
  float value = 0;
  ASSERT_EQ(wc.size(), 4u);
  std::memcpy(&value, wc.data(), 4);
  EXPECT_EQ(value, 2.5f);

  const auto output = dir / "out.wav";
  FileJob write{output};
  ASSERT_EQ(SaveWaveFile(write, state, store), kDone) << state.outcome.load();
  EXPECT_FALSE(store.IsAllocated());
  EXPECT_EQ(std::filesystem::file_size(output), 46ull + kDataSize + 1);
  EXPECT_EQ(ReadBytesAt(output, 46, 64), head);
  EXPECT_EQ(ReadBytesAt(output, 46 + kDataSize - 64, 64), tail);
  EXPECT_EQ(ReadBytesAt(output, 46 + kLastWindow * 4 + 2, 2), (Bytes{0x34, 0x12}));
  DeleteTempFiles(dir.path());
}

}  // namespace
}  // namespace tarvel
