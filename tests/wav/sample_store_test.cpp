/*
 * Tests how a SampleStore holds the raw frames, two envelopes and the float working copy of one
 * file, in memory or in four temporary files. The cases shape a store, allocate it and check the
 * chosen mode, the sizes and the messages left in the JobState. File-backed cases then map
 * windows, write through the frame pointers, unmap and read the files back to check byte offsets.
 * Cases that restrict the address space or provoke a fault run in a child process, so the test
 * program itself carries on.
 */
#include "wav/sample_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <cstring>

#include "support/test_support.h"
#include "wav_test_util.h"

namespace tarvel {
namespace {

using testing::OpenFdCount;
using testing::ReadBytesAt;
using testing::ShapeStore;
using testing::TempDir;

constexpr std::uint64_t kWindow = 4194304;  // frames covered by one 32 MiB working-copy view

// A budget of zero bytes sends every store to temporary files, since even one of zero frames needs
// a few bytes.
StoreSettings FileBacked(const TempDir& dir) { return {dir.path(), 0}; }
// 1 TiB, more than any store shaped here needs, so the budget is not what keeps a store out of
// memory.
StoreSettings Roomy(const TempDir& dir) { return {dir.path(), 1ull << 40}; }

std::uint64_t FileSize(const std::filesystem::path& p) { return std::filesystem::file_size(p); }

// Assembles the little-endian value by hand. A short read gives 0, so a check for a nonzero value
// fails instead of reading past the buffer.
std::uint16_t U16At(const std::filesystem::path& p, std::uint64_t offset) {
  auto b = ReadBytesAt(p, offset, 2);
  return b.size() == 2 ? static_cast<std::uint16_t>(b[0] | (b[1] << 8)) : 0;
}

float FloatAt(const std::filesystem::path& p, std::uint64_t offset) {
  auto b = ReadBytesAt(p, offset, 4);
  float f = 0;
  if (b.size() == 4) std::memcpy(&f, b.data(), 4);
  return f;
}

TEST(SampleStoreMode, ChosenByBudgetWithTheTwoEnvelopesAndWorkingCopyCounted) {
  TempDir dir;
  JobState state;
  // 1000 stereo frames: 4000 + 2 * 2002 + 8008 bytes.
  const std::uint64_t needed = 4000 + 2 * 2002 + 8008;
  // The envelopes and the working copy have one element more than there are frames: 1001 of 2
  // bytes and 1001 of 8. The sum is 16012, and a budget of exactly that still means memory, while
  // 16011 means files.
  for (auto [budget, expected] : {std::pair{needed, StoreMode::InMemory},
                                  std::pair{needed - 1, StoreMode::FileBacked}}) {
    SampleStore store({dir.path(), budget});
    ShapeStore(store, 1000, 2);
    ASSERT_EQ(store.AllocateStore(state), kDone);
    EXPECT_EQ(store.Mode(), expected) << budget;
    EXPECT_TRUE(store.IsAllocated());
    store.ReleaseStore();
    EXPECT_FALSE(store.IsAllocated());
  }
}

// Walks one store through a series of files, because what is kept depends on the file before.
// ReleaseStore ends the use of the blocks but keeps them, whereas ReleaseMemory gives them back.
TEST(SampleStoreMode, MemoryBlocksAreKeptForTheNextFileUntilReleased) {
  TempDir dir;
  JobState state;
  SampleStore store({dir.path(), 1u << 30});
  ShapeStore(store, 1000, 2);
  ASSERT_EQ(store.AllocateStore(state), kDone);
  const std::uint64_t held = store.KeptBytes();
  store.ReleaseStore();
  EXPECT_FALSE(store.IsAllocated());
  EXPECT_EQ(store.KeptBytes(), held);

  ShapeStore(store, 500, 1);  // smaller: the same blocks serve
  ASSERT_EQ(store.AllocateStore(state), kDone);
  EXPECT_TRUE(store.IsAllocated());
  EXPECT_EQ(store.KeptBytes(), held);
  // Frame 499 is the last whole one of the smaller file; the write shows that the reused block is
  // usable up to there.
  store.WorkingCopyAt(499)[0] = 1.0f;

  ShapeStore(store, 4000, 2);  // larger: the blocks grow
  ASSERT_EQ(store.AllocateStore(state), kDone);
  EXPECT_GT(store.KeptBytes(), held);

  // After a long file, a much shorter one keeps only what it needs; one of
  // more than half the size keeps the whole block.
  ShapeStore(store, 40'000'000, 2);  // 400 MB of blocks, never touched
  ASSERT_EQ(store.AllocateStore(state), kDone);
  const std::uint64_t large = store.KeptBytes();
  // Needs 24,000,001 * 10 bytes, about 240 MB of the 400 MB held. That is over half, so the block
  // stays as it is.
  ShapeStore(store, 24'000'000, 2);
  ASSERT_EQ(store.AllocateStore(state), kDone);
  EXPECT_EQ(store.KeptBytes(), large);
  // Needs 4001 * 10 = 40010 bytes, far below half, so the blocks shrink to exactly that.
  ShapeStore(store, 4000, 2);
  ASSERT_EQ(store.AllocateStore(state), kDone);
  EXPECT_EQ(store.KeptBytes(), store.WorkingCopyBytes() + store.EnvelopeBytes());
  store.WorkingCopyAt(3999)[1] = 1.0f;

  store.ReleaseMemory();
  EXPECT_FALSE(store.IsAllocated());
  EXPECT_EQ(store.KeptBytes(), 0u);

  // A file that must go to temporary files gives the kept blocks back.
  ASSERT_EQ(store.AllocateStore(state), kDone);
  // New settings count from the next AllocateStore. The raw frames alone take 16000 bytes, so a
  // budget of 100 forces files.
  store.SetSettings({dir.path(), 100});
  store.ReleaseStore();
  ASSERT_EQ(store.AllocateStore(state), kDone);
  EXPECT_EQ(store.Mode(), StoreMode::FileBacked);
  EXPECT_EQ(store.KeptBytes(), 0u);
}

TEST(SampleStoreMode, MemoryModeAddressesEveryFrameWithoutMapping) {
  TempDir dir;
  JobState state;
  SampleStore store(Roomy(dir));
  ShapeStore(store, 300000, 2, 2);  // a partial frame at the end
  ASSERT_EQ(store.AllocateStore(state), kDone);
  ASSERT_EQ(store.Mode(), StoreMode::InMemory);
  store.InvalidateWindows();
  EXPECT_EQ(store.MapStoreWindows(true, true, true, true, 299999, state), kDone);
  EXPECT_EQ(store.CoveredStart(), 0);
  // 300000 whole frames plus the extra element. The two stray bytes of the partial frame add
  // nothing to the range.
  EXPECT_EQ(store.CoveredEnd(), 300001);
  EXPECT_EQ(store.ViewsMapped(), 0u);
  store.RawFramesAt(299999)[1] = -7;
  std::int16_t last;
  std::memcpy(&last, store.RawBytes() + 299999 * 4 + 2, 2);
  // Checks the address by hand: stereo frames are 4 bytes apart and the right sample lies 2 bytes
  // in.
  EXPECT_EQ(last, -7);
  EXPECT_FALSE(std::filesystem::exists(dir / kTempRawFrames));
}

// Memory mode overlays the raw frames on the working copy and the scratch envelope on the frame
// envelope, so writing one area overwrites the other. Callers have to respect the order of use
// that this allows.
TEST(SampleStoreMode, MemoryModeSharesTwoBlocksAmongTheFourAreas) {
  TempDir dir;
  JobState state;
  for (std::uint16_t channels : {1, 2}) {
    SampleStore store(Roomy(dir));
    ShapeStore(store, 1000, channels, 1);  // a partial frame at the end
    ASSERT_EQ(store.AllocateStore(state), kDone);
    EXPECT_TRUE(store.EnvelopesShared());
    EXPECT_EQ(store.ScratchEnvelopeAt(7), store.FrameEnvelopeAt(7));
    // Read in at the tail: the floats of the last frame end where the raw
    // frames end (so the floats of frame f never reach raw frame f + 1), and
    // the partial frame still lies inside the block.
    auto* block = reinterpret_cast<std::uint8_t*>(store.WorkingCopyAt(0));
    // For 1000 stereo frames the raw data starts at byte 4000. The floats of frame f end at 8f + 8
    // and raw frame f + 1 starts at 4f + 4004, which is not below that for any f up to 999.
    // Widening in place therefore has to walk forwards.
    EXPECT_EQ(store.RawBytes() + 1000 * 2 * channels, block + 1000 * 8);
    // The stereo case has 4001 raw bytes from offset 4000, ending at 8001, within the 8008 bytes
    // of the working copy.
    EXPECT_LE(store.RawBytes() + store.dataSize, block + store.KeptBytes() - store.EnvelopeBytes());
    // From the front, raw frame f ends at 4f + 4 in stereo, before the floats of frame f + 1 at 8f
    // + 8. Narrowing floats to samples in place can thus also walk forwards.
    store.PlaceRawFramesAtFront();
    EXPECT_EQ(store.RawBytes(), block);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(store.RawFramesAt(3)), block + 3 * 2 * channels);
    EXPECT_EQ(store.KeptBytes(), store.WorkingCopyBytes() + store.EnvelopeBytes());
  }
}

TEST(SampleStoreMode, WorkingCopyOf4GiBOrMoreIsAlwaysFileBacked) {
  // The mode outlives a failed allocation, so a folder in the way of the
  // first temporary file shows the choice without gigabytes of disk.
  TempDir dir;
  std::filesystem::create_directory(dir / kTempFrameEnvelope);
  JobState state;
  SampleStore store(Roomy(dir));
  // The budget of 1 TiB would cover this store, so the size of the working copy alone decides the
  // mode.
  ShapeStore(store, 536870911, 1);  // (frames + 1) * 8 = 4 GiB exactly
  EXPECT_EQ(store.AllocateStore(state), kFailed);
  EXPECT_EQ(store.Mode(), StoreMode::FileBacked);
}

TEST(SampleStoreMode, FailedAllocationFallsBackToFiles) {
  if (!testing::CanRunInChild()) GTEST_SKIP() << "process limits need fork (POSIX)";
  if (testing::UnderAddressSanitizer()) GTEST_SKIP() << "address-space limits break the sanitizer";
  TempDir dir;
  const std::string outcome = testing::RunInChild([&] {
    // The working copy alone needs 400 MB, so the memory blocks cannot be had within 64 MiB of
    // growth. The limit is set in the child to leave the test process unrestricted.
    testing::LimitAddressSpaceGrowth(64ull << 20);
    JobState state;
    SampleStore store(Roomy(dir));
    ShapeStore(store, 50000000, 2);  // 200 MB of data
    const int code = store.AllocateStore(state);
    return testing::Outcome(code, state) + (store.Mode() == StoreMode::FileBacked ? " files" : " memory");
  });
  // Code 0 with no status text: the fallback counts as success and leaves no message behind.
  EXPECT_EQ(outcome, "0| files");
}

TEST(SampleStoreMode, MemoryLimitsTakeBinarySuffixesAndRefuseTheRest) {
  // The largest value accepted is 2^50 bytes, written here as 1048576G. One GiB more is refused,
  // and so is one byte more, 1125899906842625. An empty optional marks a text that has to be
  // refused as a whole, not read up to the first bad character.
  const struct {
    const char* text;
    std::optional<std::uint64_t> bytes;
  } cases[] = {
      {"0", 0},          {"12345", 12345},      {"512K", 512ull << 10}, {"64m", 64ull << 20},
      {"8G", 8ull << 30}, {"1048576G", 1ull << 50}, {"1048577G", {}},  {"1125899906842625", {}},
      {"", {}},          {"K", {}},             {"-1", {}},            {"1e9", {}},
      {"1.5G", {}},      {"8GB", {}},           {" 8G", {}},           {"8T", {}},
      {"99999999999999999999999", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseMemoryLimit(c.text), c.bytes) << c.text;
}

TEST(SampleStoreMode, DefaultBudgetHonoursTheEnvironment) {
  // Starts as true so that the first readable value has to clear it.
  bool bad = true;
  testing::SetEnvironment("TARVEL_MEMORY_LIMIT", "12345");
  EXPECT_EQ(DefaultMemoryBudget(), 12345u);
  EXPECT_EQ(MemoryLimitFromEnvironment(&bad), 12345u);
  EXPECT_FALSE(bad);
  testing::SetEnvironment("TARVEL_MEMORY_LIMIT", "2M");
  EXPECT_EQ(DefaultMemoryBudget(), 2u << 20);
  testing::SetEnvironment("TARVEL_MEMORY_LIMIT", "lots");  // the window goes on with its own budget
  EXPECT_GT(DefaultMemoryBudget(), 1u << 20);
  // An unreadable value and a missing one both give nullopt; the flag is what tells them apart,
  // true here and false once the variable is unset.
  EXPECT_EQ(MemoryLimitFromEnvironment(&bad), std::nullopt);
  EXPECT_TRUE(bad);
  testing::UnsetEnvironment("TARVEL_MEMORY_LIMIT");
  EXPECT_GT(DefaultMemoryBudget(), 1u << 20);
  EXPECT_EQ(MemoryLimitFromEnvironment(&bad), std::nullopt);
  EXPECT_FALSE(bad);
}

// Half the machine, or under a group's limit what the process may fill
// with room left for itself.
TEST(SampleStoreMode, DefaultBudgetFromTheMemoryTheProcessMayUse) {
  // Without a limit, 24 GiB gives half, 12 GiB. A limit of 2 GiB leaves 512 MiB free, hence 1536
  // MiB, and one of 256 MiB leaves 128 MiB. A physical size of 0 does not cap the budget at zero:
  // the limit then decides alone.
  constexpr std::uint64_t kGiB = 1ull << 30, kMiB = 1ull << 20;
  const struct {
    std::uint64_t physical;
    std::optional<std::uint64_t> limit;
    std::uint64_t budget;
  } cases[] = {
      {24 * kGiB, {}, 12 * kGiB},
      {24 * kGiB, 2 * kGiB, 1536 * kMiB},
      {24 * kGiB, 16 * kGiB, 12 * kGiB},
      {24 * kGiB, 20 * kGiB, 12 * kGiB},  // never more than without a limit
      {24 * kGiB, 256 * kMiB, 128 * kMiB},
      {24 * kGiB, 100 * kMiB, 0},  // every file through temporary files
      {0, 2 * kGiB, 1536 * kMiB},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MemoryBudgetFor(c.physical, c.limit), c.budget) << c.physical << " " << c.limit.value_or(0);
  }
}

TEST(SampleStoreFiles, FourSparseFilesOfTheAreaSizesThatOutliveRelease) {
  TempDir dir;
  JobState state;
  SampleStore store(FileBacked(dir));
  // Three extra bytes are less than a stereo frame. They lengthen the raw file to 4003 bytes, but
  // the other areas are sized from the 1000 whole frames.
  ShapeStore(store, 1000, 2, 3);
  const int fds = OpenFdCount();
  ASSERT_EQ(store.AllocateStore(state), kDone);
  EXPECT_EQ(FileSize(dir / kTempRawFrames), 4003u);
  EXPECT_EQ(FileSize(dir / kTempFrameEnvelope), 2002u);
  EXPECT_EQ(FileSize(dir / kTempScratchEnvelope), 2002u);
  EXPECT_EQ(FileSize(dir / kTempWorkingCopy), 8008u);
  // One descriptor per file stays open while the store is allocated.
  EXPECT_EQ(OpenFdCount(), fds + 4);
  store.ReleaseStore();
  EXPECT_EQ(OpenFdCount(), fds);
  EXPECT_TRUE(std::filesystem::exists(dir / kTempWorkingCopy));

  // The next file truncates and reuses them.
  ShapeStore(store, 10, 1);
  ASSERT_EQ(store.AllocateStore(state), kDone);
  // Ten mono frames of 2 bytes. The earlier 4003 bytes would still show if the file were reused
  // without being cut.
  EXPECT_EQ(FileSize(dir / kTempRawFrames), 20u);
  store.ReleaseStore();
  DeleteTempFiles(dir.path());
  DeleteTempFiles(dir.path());  // missing files are fine
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(SampleStoreFiles, SecondStoreInTheSameFolderIsRefused) {
  TempDir dir;
  JobState state;
  SampleStore first(FileBacked(dir));
  SampleStore second(FileBacked(dir));
  ShapeStore(first, 100, 2);
  ShapeStore(second, 100, 2);
  ASSERT_EQ(first.AllocateStore(state), kDone);
  // The refusal comes at the frame envelope, the first file made, so the message has no step
  // number. The size checked below, 101 elements of 2 bytes, shows that the first store's file
  // kept its length.
  EXPECT_EQ(second.AllocateStore(state), kFailed);
  EXPECT_EQ(state.status.Get(), "ﾃﾞｨｽｸ空容量不足もしくはﾌｧｲﾙｼｽﾃﾑ制限によりﾌｧｲﾙ作成失敗");
  EXPECT_EQ(std::filesystem::file_size(dir / kTempFrameEnvelope), 202u);  // not truncated
}

// Each step of creating the temporary files, made to fail on its own: a
// directory in the way stops the file, /dev/null in the way stops sizing.
TEST(SampleStoreFiles, EachFailingStepHasItsMessageAndLeavesNothingOpen) {
  if (const char* why = testing::NoLinksHere()) GTEST_SKIP() << why;
  const std::string base = "ﾃﾞｨｽｸ空容量不足もしくはﾌｧｲﾙｼｽﾃﾑ制限によりﾌｧｲﾙ作成失敗";
  struct Case {
    const char* name;
    bool directory;
    std::string message;
  };
  // Each file is opened and then sized, with a message for either step. From the sizing of the raw
  // frames on, the steps share "(6)", so that text does not say which of the last two files
  // failed.
  const Case cases[] = {
      {kTempFrameEnvelope, true, base},         {kTempFrameEnvelope, false, base + "(2)"},
      {kTempScratchEnvelope, true, base + "(3)"}, {kTempScratchEnvelope, false, base + "(4)"},
      {kTempRawFrames, true, base + "(5)"},       {kTempRawFrames, false, base + "(6)"},
      {kTempWorkingCopy, true, base + "(6)"},     {kTempWorkingCopy, false, base + "(6)"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (c.directory) {
      std::filesystem::create_directory(dir / c.name);
    } else {
      std::filesystem::create_symlink("/dev/null", dir / c.name);
    }
    JobState state;
    SampleStore store(FileBacked(dir));
    ShapeStore(store, 1000, 2);
    // Taken before the attempt: a failure at a later file has to close the files opened before it
    // as well.
    const int fds = OpenFdCount();
    EXPECT_EQ(store.AllocateStore(state), kFailed) << c.name;
    EXPECT_EQ(state.status.Get(), c.message) << c.name << (c.directory ? " directory" : " sizing");
    EXPECT_EQ(OpenFdCount(), fds) << c.name;
    EXPECT_FALSE(store.IsAllocated());
  }
}

TEST(SampleStoreFiles, TempFolderThatIsAFileFailsAtTheFirstStep) {
  TempDir dir;
  testing::WriteFileBytes(dir / "plain", {1, 2, 3});
  JobState state;
  SampleStore store({dir / "plain", 0});
  ShapeStore(store, 10, 2);
  const int fds = OpenFdCount();
  EXPECT_EQ(store.AllocateStore(state), kFailed);
  EXPECT_EQ(state.status.Get(), "ﾃﾞｨｽｸ空容量不足もしくはﾌｧｲﾙｼｽﾃﾑ制限によりﾌｧｲﾙ作成失敗");
  EXPECT_EQ(OpenFdCount(), fds);
}

// Running out of temporary space is told from other failures where it
// happens, so that a caller can try again once other stores give theirs back.
TEST(SampleStoreFiles, LackOfSpaceIsToldFromOtherFailures) {
  TempDir dir;
  // Declared after dir, so it is unmounted before the folder around it is removed.
  testing::SmallTmpfs tight(dir / "tight", 256u << 10);
  if (!tight.Mounted()) GTEST_SKIP() << tight.Why();
  struct Case {
    std::filesystem::path folder;
    std::uint64_t frames;
    StoreFailure failure;
  };
  // 100000 stereo frames need 400000 + 2 * 200002 + 800008 bytes, over six times the 256 KiB there
  // are. The last case needs 16012 and uses the same folder, so it also relies on the failed
  // attempt's files being deleted.
  const Case cases[] = {
      {tight.path(), 100000, StoreFailure::NoSpace},  // 1.6 MB of files
      {dir / "missing", 10, StoreFailure::Other},
      {tight.path(), 1000, StoreFailure::None},
  };
  for (const Case& c : cases) {
    JobState state;
    SampleStore store({c.folder, 0});
    ShapeStore(store, c.frames, 2);
    EXPECT_EQ(store.AllocateStore(state), c.failure == StoreFailure::None ? kDone : kFailed) << c.folder;
    EXPECT_EQ(store.LastFailure(), c.failure) << c.folder;
    store.ReleaseStore();
    DeleteTempFiles(c.folder);
  }
}

class SampleStoreWindows : public ::testing::Test {
 protected:
  // An ASSERT in here returns from this helper, not from the test that called it. Windows are
  // invalidated at the end so that the next map call has to map.
  void Allocate(std::uint64_t frames, std::uint16_t channels, std::uint32_t extra = 0) {
    ShapeStore(store, frames, channels, extra);
    ASSERT_EQ(store.AllocateStore(state), kDone);
    ASSERT_EQ(store.Mode(), StoreMode::FileBacked);
    store.InvalidateWindows();
  }
  int MapAll(std::int64_t frame) { return store.MapStoreWindows(true, true, true, true, frame, state); }

  // The order matters: store takes its folder from dir, and is destroyed before dir removes that
  // folder.
  TempDir dir;
  JobState state;
  SampleStore store{FileBacked(dir)};
};

TEST_F(SampleStoreWindows, FirstMapAfterInvalidateAlwaysMapsAndCoveredFramesNeverRemap) {
  Allocate(kWindow + 1000, 2);
  ASSERT_EQ(MapAll(0), kDone);
  // A running total of views mapped, one for each area here. It does not fall when views are
  // replaced, which is why the later remap gives 8.
  EXPECT_EQ(store.ViewsMapped(), 4u);
  EXPECT_EQ(store.WindowBase(), 0u);
  EXPECT_EQ(store.CoveredStart(), 0);
  EXPECT_EQ(store.CoveredEnd(), static_cast<std::int64_t>(kWindow));
  // Inside the covered range nothing is mapped, whichever areas are asked for.
  EXPECT_EQ(store.MapStoreWindows(false, false, false, true, kWindow - 1, state), kDone);
  EXPECT_EQ(store.MapStoreWindows(true, false, false, false, 12345, state), kDone);
  EXPECT_EQ(store.ViewsMapped(), 4u);
  store.InvalidateWindows();
  ASSERT_EQ(MapAll(0), kDone);
  EXPECT_EQ(store.ViewsMapped(), 8u);
}

TEST_F(SampleStoreWindows, SecondWindowStartsAtFrame4194304WithTheSpecifiedOffsets) {
  Allocate(kWindow + 1000, 2);
  ASSERT_EQ(MapAll(0), kDone);  // a pass walking forwards from the start
  ASSERT_EQ(MapAll(kWindow - 1), kDone);
  EXPECT_EQ(store.ViewsMapped(), 4u);
  // The last float of the first window. Moving on to the next window must not lose it, which is
  // checked in the file at the end.
  store.WorkingCopyAt(kWindow - 1)[1] = 0.25f;
  ASSERT_EQ(MapAll(kWindow), kDone);
  EXPECT_EQ(store.ViewsMapped(), 8u);
  EXPECT_EQ(store.WindowBase(), kWindow);
  EXPECT_EQ(store.CoveredStart(), static_cast<std::int64_t>(kWindow));
  // The last window is shorter: it ends with the working copy's last element.
  EXPECT_EQ(store.CoveredEnd(), static_cast<std::int64_t>(kWindow + 1001));

  store.WorkingCopyAt(kWindow)[0] = 1.5f;
  *store.FrameEnvelopeAt(kWindow) = 0xABCD;
  *store.ScratchEnvelopeAt(kWindow) = 0x1234;
  store.RawFramesAt(kWindow)[0] = 0x0102;
  store.RawFramesAt(kWindow + 999)[1] = 0x0708;  // last sample of the data
  *store.FrameEnvelopeAt(kWindow + 1000) = 0x0BAD;  // the extra element
  // Unmapped before the files are read back; a covered start of -1 stands for no window.
  store.UnmapWindows(true, true, true, true);
  EXPECT_EQ(store.CoveredStart(), -1);

  // Window 2 starts at frame 4194304: byte 33554432 at 8 bytes a frame in the working copy,
  // 8388608 at 2 in the envelopes, 16777216 at 4 in the stereo raw frames. The float just before
  // belongs to frame 4194303.
  EXPECT_EQ(FloatAt(dir / kTempWorkingCopy, 33554432 - 4), 0.25f);
  EXPECT_EQ(FloatAt(dir / kTempWorkingCopy, 33554432), 1.5f);
  EXPECT_EQ(U16At(dir / kTempFrameEnvelope, 8388608), 0xABCD);
  EXPECT_EQ(U16At(dir / kTempScratchEnvelope, 8388608), 0x1234);
  EXPECT_EQ(U16At(dir / kTempRawFrames, 16777216), 0x0102);
  EXPECT_EQ(U16At(dir / kTempRawFrames, store.dataSize - 2), 0x0708);
  EXPECT_EQ(U16At(dir / kTempFrameEnvelope, store.EnvelopeBytes() - 2), 0x0BAD);
}

TEST_F(SampleStoreWindows, MonoRawFramesHaveAStrideOfTwoBytes) {
  Allocate(kWindow + 10, 1);
  ASSERT_EQ(store.MapStoreWindows(false, false, false, true, kWindow + 7, state), kDone);
  store.RawFramesAt(kWindow + 7)[0] = -2;
  store.UnmapWindows(false, false, false, true);
  // Frame 4194311 of mono data lies at byte 8388622, and -2 is stored as 0xFFFE.
  EXPECT_EQ(U16At(dir / kTempRawFrames, 2 * (kWindow + 7)), 0xFFFE);
}

TEST_F(SampleStoreWindows, ZeroFramesGiveTinyAreasThatStillMap) {
  Allocate(0, 2, 2);  // two bytes of stereo data: no whole frame
  EXPECT_EQ(FileSize(dir / kTempFrameEnvelope), 2u);
  EXPECT_EQ(FileSize(dir / kTempWorkingCopy), 8u);
  ASSERT_EQ(MapAll(0), kDone);
  // With no whole frame there is still the extra element, so frame 0 can be mapped and the range
  // is 0 up to 1.
  EXPECT_EQ(store.CoveredEnd(), 1);
}

TEST_F(SampleStoreWindows, WindowStartingAtTheEndOfTheRawFramesMaps) {
  Allocate(65536, 2);  // frame 65536 is the extra element; no raw bytes there
  // The raw offset, 65536 * 4 = 262144, is the very end of the raw file, which leaves no bytes to
  // map. A mapping of length zero is an error to the system, yet the call has to succeed for the
  // other areas.
  ASSERT_EQ(MapAll(65536), kDone);
  EXPECT_EQ(store.CoveredStart(), 65536);
  EXPECT_EQ(store.CoveredEnd(), 65537);
}

TEST_F(SampleStoreWindows, FramesOutsideTheStoreAreRefused) {
  Allocate(100, 2);
  // Frames 0 to 100 are valid, 100 being the extra element, so these are the nearest values
  // outside on either side. The message is the same one a view that fails to map can give.
  for (std::int64_t frame : {std::int64_t{-1}, std::int64_t{101}}) {
    EXPECT_EQ(store.MapStoreWindows(false, true, false, false, frame, state), kFailed) << frame;
    EXPECT_EQ(state.status.Get(), "メモリ不足(3)");
  }
}

TEST_F(SampleStoreWindows, RawPiecesReachTheFileAndReleaseClosesEverything) {
  Allocate(kWindow + 5, 2, 1);
  const int fds = OpenFdCount();
  // The data is (4194304 + 5) * 4 + 1 = 16777237 bytes, so this piece is 21 bytes long and its
  // last byte is the partial frame.
  std::uint8_t* piece = store.MapRawPiece(16777216, store.dataSize - 16777216);
  ASSERT_NE(piece, nullptr);
  piece[store.dataSize - 16777216 - 1] = 0x5A;
  store.UnmapRawPiece();
  EXPECT_EQ(ReadBytesAt(dir / kTempRawFrames, store.dataSize - 1, 1), std::vector<std::uint8_t>{0x5A});
  // This piece and the windows mapped next are left in place on purpose, for ReleaseStore to clear
  // away. The descriptor count was taken after allocation, hence four fewer at the end.
  ASSERT_NE(store.MapRawPiece(0, 16777216), nullptr);
  ASSERT_EQ(MapAll(kWindow), kDone);
  store.ReleaseStore();  // unmaps whatever is still mapped
  EXPECT_EQ(OpenFdCount(), fds - 4);
  EXPECT_FALSE(store.IsAllocated());
}

TEST_F(SampleStoreWindows, GuardPagesMakeEveryReadOutsideAWindowFault) {
  if (!testing::CanRunInChild()) GTEST_SKIP() << "process limits need fork (POSIX)";
  store.SetSettings({dir.path(), 0, kWindowFrames, true});
  // Three windows, so that the one mapped has file contents on both sides: a stray read would find
  // plausible data if nothing guarded the edges.
  Allocate(3 * kWindowFrames, 1);
  ASSERT_EQ(MapAll(kWindowFrames + 5), kDone);
  const std::int64_t start = store.CoveredStart();
  const std::int64_t end = store.CoveredEnd();
  ASSERT_EQ(end - start, static_cast<std::int64_t>(kWindowFrames));
  const auto read = [](const volatile void* p, std::size_t bytes) {
    // The forked child inherits the mappings, and a fault ends it instead of the test. The
    // volatile access keeps the compiler from dropping reads whose result is unused.
    return testing::RunInChild([p, bytes] {
      for (std::size_t i = 0; i < bytes; ++i) static_cast<void>(static_cast<const volatile std::uint8_t*>(p)[i]);
      return std::string("read");
    });
  };
  struct Area {
    const char* name;
    const void* first;  // the window's first frame
    const void* past;   // one frame past its last
    std::size_t frameBytes;
  };
  const Area areas[] = {
      {"working copy", store.WorkingCopyAt(start), store.WorkingCopyAt(end), 8},
      {"frame envelope", store.FrameEnvelopeAt(start), store.FrameEnvelopeAt(end), 2},
      {"scratch envelope", store.ScratchEnvelopeAt(start), store.ScratchEnvelopeAt(end), 2},
      {"raw frames", store.RawFramesAt(start), store.RawFramesAt(end), 2},
  };
  for (const Area& a : areas) {
    const auto* first = static_cast<const std::uint8_t*>(a.first);
    const auto* past = static_cast<const std::uint8_t*>(a.past);
    EXPECT_EQ(read(first, a.frameBytes), "read") << a.name;
    // The last frame inside has to be readable and the byte after it not, which places the guard
    // exactly at the window's end.
    EXPECT_EQ(read(past - a.frameBytes, a.frameBytes), "read") << a.name;
    EXPECT_EQ(read(past, 1), "child died") << a.name;
    EXPECT_EQ(read(first - 1, 1), "child died") << a.name;
  }
}

// A view that cannot be mapped: the address space is limited in a child so
// that the n-th view of MapStoreWindows fails, for lack of memory.
TEST_F(SampleStoreWindows, ViewThatCannotBeMappedNamesItsArea) {
  if (!testing::CanRunInChild()) GTEST_SKIP() << "process limits need fork (POSIX)";
  if (testing::UnderAddressSanitizer()) GTEST_SKIP() << "address-space limits break the sanitizer";
  Allocate(3 * kWindow, 2);  // at frame 0 every view has its full length
  struct Case {
    std::uint64_t room;
    std::string expected;
  };
  // The views add up to 8, 16, 48 and 64 MiB. Room for 12 holds the first but not the second, 32
  // stops at the third and 56 at the fourth, while 100 fits them all. The third and fourth share
  // the message "(5)".
  const Case cases[] = {
      // Views of 8, 8, 32 and 16 MiB, in the order they are mapped.
      {4ull << 20, "31|メモリ不足(3)|no memory"},
      {12ull << 20, "31|メモリ不足(4)|no memory"},
      {32ull << 20, "31|メモリ不足(5)|no memory"},
      {56ull << 20, "31|メモリ不足(5)|no memory"},
      {100ull << 20, "0|"},
  };
  for (const Case& c : cases) {
    const std::string outcome = testing::RunInChild([&] {
      // The store was allocated in the parent, so the limit applies to the mapping of the views
      // and not to making the files.
      testing::LimitAddressSpaceGrowth(c.room);
      const int code = MapAll(0);
      const bool noMemory = store.LastFailure() == StoreFailure::NoMemory;
      return testing::Outcome(code, state) + (noMemory ? "|no memory" : "");
    });
    EXPECT_EQ(outcome, c.expected) << (c.room >> 20) << " MiB";
  }
}

}  // namespace
}  // namespace tarvel
