#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "support/test_support.h"
#include "wav/part_file.h"
#include "wav/wave_io.h"
#include "wav_test_util.h"

namespace tarvel {
namespace {

using namespace tarvel::testing;

constexpr std::uint64_t kLarge = 1ull << 40;

std::uint32_t U32At(const Bytes& b, std::size_t offset) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + offset, 4);
  return v;
}

class WaveWriter : public ::testing::Test {
 protected:
  // Reads a generated input into the store, as the batch run would.
  void Load(const Bytes& fmt, const Bytes& samples, std::uint64_t budget = kLarge,
            const Bytes& extraChunks = {}) {
    WriteFileBytes(dir / "in.wav", Riff("WAVE", Concat({Chunk("fmt ", fmt), extraChunks, Chunk("data", samples)})));
    ASSERT_EQ(Reload(budget), kDone) << state.status.Get();
  }
  int Reload(std::uint64_t budget) {
    store.SetSettings({dir.path(), budget});
    FileJob job{dir / "in.wav"};
    return OpenWaveFile(job, state, store);
  }
  int Save(const std::filesystem::path& path) {
    state.fileJobRunning = true;
    FileJob job{path};
    const int code = SaveWaveFile(job, state, store);
    EXPECT_EQ(job.result, code);
    EXPECT_FALSE(state.fileJobRunning.load());
    EXPECT_FALSE(store.IsAllocated());
    return code;
  }
  // Nothing but the listed files is left in the output folder.
  std::vector<std::string> OutputFolder() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(out)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir;
  std::filesystem::path out = [this] {
    std::filesystem::create_directory(dir / "out");
    return dir / "out";
  }();
  JobState state;
  SampleStore store{{dir.path(), kLarge}};
};

TEST_F(WaveWriter, WritesThe46ByteHeaderThePadByteAndThePartialFrame) {
  const Bytes samples = SampleBytes(4003);  // 1000 stereo frames and 3 odd bytes
  Load(FmtPayload(1, 2, 44100, 16, 16), samples, kLarge, Chunk("LIST", Bytes(13, 'x')));
  const WaveFormat format = store.format;
  state.status.Set("before");
  ASSERT_EQ(Save(out / "a.wav"), kDone);
  EXPECT_EQ(state.activity.Get(), "ファイル保存中");
  EXPECT_EQ(state.status.Get(), "before");

  const Bytes written = ReadFileBytes(out / "a.wav");
  ASSERT_EQ(written.size(), 46u + 4003 + 1);
  EXPECT_EQ(std::string(written.begin(), written.begin() + 4), "RIFF");
  EXPECT_EQ(U32At(written, 4), 38u + 4003 + 1);
  EXPECT_EQ(std::string(written.begin() + 8, written.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(U32At(written, 16), 18u);
  const auto record = format.ToBytes();
  EXPECT_TRUE(std::equal(record.begin(), record.end(), written.begin() + 20));
  EXPECT_EQ(written[36], 0);  // extra size of a 16-byte input chunk
  EXPECT_EQ(written[37], 0);
  EXPECT_EQ(std::string(written.begin() + 38, written.begin() + 42), "data");
  EXPECT_EQ(U32At(written, 42), 4003u);
  EXPECT_TRUE(std::equal(samples.begin(), samples.end(), written.begin() + 46));
  EXPECT_EQ(written.back(), 0);
  EXPECT_EQ(OutputFolder(), std::vector<std::string>{"a.wav"});
}

TEST_F(WaveWriter, EvenDataHasNoPadAndTheOutputReadsBackTheSame) {
  const Bytes samples = SampleBytes(600);
  Load(FmtPayload(1, 1, 44100, 16, 18, 0), samples);
  ASSERT_EQ(Save(out / "mono.wav"), kDone);
  EXPECT_EQ(std::filesystem::file_size(out / "mono.wav"), 646u);
  FileJob again{out / "mono.wav"};
  ASSERT_EQ(OpenWaveFile(again, state, store), kDone);
  EXPECT_EQ(Bytes(store.RawBytes(), store.RawBytes() + store.dataSize), samples);
}

TEST_F(WaveWriter, FileBackedRoundTripWritesTheSameBytesAsInMemory) {
  const Bytes samples = SampleBytes(kRawPieceBytes + 4 * 1000 + 1, 7);
  Load(FmtPayload(1, 2, 44100, 16), samples, kLarge);
  ASSERT_EQ(store.Mode(), StoreMode::InMemory);
  ASSERT_EQ(Save(out / "memory.wav"), kDone);
  Load(FmtPayload(1, 2, 44100, 16), samples, 0);
  ASSERT_EQ(store.Mode(), StoreMode::FileBacked);
  ASSERT_EQ(Save(out / "files.wav"), kDone);
  EXPECT_TRUE(ReadFileBytes(out / "memory.wav") == ReadFileBytes(out / "files.wav"));
}

// The input's other chunks, kept: in their order, before or after the
// data as they stood; a second format or data chunk and a chunk cut short
// by the end of the file are left out.
TEST_F(WaveWriter, KeptChunksGoAroundTheDataInTheirOrder) {
  const Bytes samples = SampleBytes(4003), junk(3, 'j'), list(13, 'l'), cue(24, 'c');
  const Bytes fmt = FmtPayload(1, 2, 44100, 16);
  WriteFileBytes(dir / "in.wav",
                 Riff("WAVE", Concat({Chunk("JUNK", junk), Chunk("fmt ", fmt), Chunk("LIST", list), Chunk("fmt ", fmt),
                                      Chunk("data", samples), Chunk("cue ", cue), Chunk("data", Bytes(8, 'd')),
                                      Chunk("iXML", 1000, Bytes(10, 'x'))})));
  ASSERT_EQ(Reload(kLarge), kDone) << state.status.Get();
  state.fileJobRunning = true;
  FileJob job{out / "kept.wav", kFailed, nullptr, dir / "in.wav"};
  ASSERT_EQ(SaveWaveFile(job, state, store), kDone) << state.status.Get();

  const Bytes written = ReadFileBytes(out / "kept.wav");
  const Bytes expected = Riff("WAVE", Concat({Chunk("fmt ", Bytes(written.begin() + 20, written.begin() + 38)),
                                              Chunk("JUNK", junk), Chunk("LIST", list), Chunk("data", samples),
                                              Chunk("cue ", cue)}));
  EXPECT_TRUE(written == expected);
  EXPECT_EQ(U32At(written, 4), written.size() - 8);

  // An input gone by the time of writing: no output rather than one without its chunks.
  ASSERT_EQ(Reload(kLarge), kDone);
  std::filesystem::rename(dir / "in.wav", dir / "moved.wav");
  state.fileJobRunning = true;
  FileJob gone{out / "gone.wav", kFailed, nullptr, dir / "in.wav"};
  EXPECT_EQ(SaveWaveFile(gone, state, store), kFailed);
  EXPECT_EQ(state.status.Get(), "ファイル保存失敗");
  EXPECT_EQ(OutputFolder(), std::vector<std::string>{"kept.wav"});
}

TEST_F(WaveWriter, ExistingOutputIsReplacedOnlyByACompleteFile) {
  WriteFileBytes(out / "a.wav", Bytes(10, 'o'));
  Load(FmtPayload(1, 2, 44100, 16), SampleBytes(40));
  ASSERT_EQ(Save(out / "a.wav"), kDone);
  EXPECT_EQ(std::filesystem::file_size(out / "a.wav"), 86u);
  EXPECT_EQ(OutputFolder(), std::vector<std::string>{"a.wav"});
}

TEST_F(WaveWriter, PathsThatCannotBeWrittenFailAndReleaseTheStore) {
  std::filesystem::create_directory(out / "taken.wav");
  WriteFileBytes(out / "taken.wav" / "inside", Bytes(3, 1));
  struct Case {
    std::filesystem::path path;
    std::string message;
  };
  const Case cases[] = {
      {"", "ファイルパス不正"},
      {out / "no-such-folder" / "a.wav", "ファイル保存失敗"},
      {out / "taken.wav", "ファイル保存失敗"},  // rename onto a folder fails at the end
  };
  for (const Case& c : cases) {
    Load(FmtPayload(1, 2, 44100, 16), SampleBytes(40));
    const int fds = OpenFdCount();
    EXPECT_EQ(Save(c.path), kFailed) << c.path;
    EXPECT_EQ(state.status.Get(), c.message) << c.path;
    EXPECT_EQ(OpenFdCount(), fds - 0) << c.path;
  }
  EXPECT_EQ(OutputFolder(), std::vector<std::string>{"taken.wav"});
  EXPECT_TRUE(std::filesystem::exists(out / "taken.wav" / "inside"));
}

// A full disk, simulated by a file-size limit in a child: each write that
// stops short names its step; the store is released, the temporary file is
// gone, an existing output is untouched, and the next file can allocate.
TEST_F(WaveWriter, FullDiskAtEachStepHasItsMessage) {
  if (!testing::CanRunInChild()) GTEST_SKIP() << "process limits need fork (POSIX)";
  const std::uint32_t dataSize = kRawPieceBytes + 1001;  // odd: a pad byte follows
  const Bytes samples = SampleBytes(dataSize, 3);
  WriteFileBytes(out / "a.wav", Bytes(5, 'o'));
  struct Case {
    std::uint64_t limit;
    std::uint64_t budget;
    std::string message;
  };
  const std::string disk = "(ディスク容量不足？)";
  const Case cases[] = {
      {0, kLarge, "保存ファイルがWAVではありません" + disk},
      {11, kLarge, "保存ファイルがWAVではありません" + disk},
      {12, kLarge, "保存ファイルフォーマット不正" + disk},
      {19, kLarge, "保存ファイルフォーマット不正" + disk},
      {20, kLarge, "保存ファイルサイズ異常" + disk},
      {37, kLarge, "保存ファイルサイズ異常" + disk},
      {38, kLarge, "保存ファイルデータフォーマット異常" + disk},
      {45, kLarge, "保存ファイルデータフォーマット異常" + disk},
      {46, kLarge, "保存ファイルデータサイズ異常" + disk},
      {46 + dataSize - 1, kLarge, "保存ファイルデータサイズ異常" + disk},
      {46 + kRawPieceBytes - 1, 0, "データサイズ異常"},
      {46 + dataSize - 1, 0, "データサイズ異常"},
      {46 + dataSize, kLarge, "ファイル保存失敗"},  // no room for the pad byte
      {46 + dataSize, 0, "ファイル保存失敗"},
  };
  WriteFileBytes(dir / "in.wav", Riff("WAVE", Concat({Chunk("fmt ", FmtPayload(1, 2, 44100, 16)), Chunk("data", samples)})));
  for (const Case& c : cases) {
    // Loaded in the child: the temporary files' locks are not shared with the parent.
    const std::string outcome = RunInChild([&] {
      if (Reload(c.budget) != kDone) return std::string("cannot load");
      LimitFileSize(c.limit);
      const int code = Save(out / "a.wav");
      std::string result = Outcome(code, state);
      if (store.IsAllocated()) result += " still allocated";
      LimitFileSize(testing::kNoFileSizeLimit);
      ShapeStore(store, 1000, 2);
      if (store.AllocateStore(state) != kDone) result += " cannot allocate again";
      return result;
    });
    EXPECT_EQ(outcome, "31|" + c.message) << "limit " << c.limit << " budget " << c.budget;
    EXPECT_EQ(OutputFolder(), std::vector<std::string>{"a.wav"}) << c.limit;
    EXPECT_EQ(ReadFileBytes(out / "a.wav"), Bytes(5, 'o')) << c.limit;
  }
}

TEST_F(WaveWriter, RawPieceThatCannotBeMappedIsOutOfMemory2) {
  if (!testing::CanRunInChild()) GTEST_SKIP() << "process limits need fork (POSIX)";
  if (UnderAddressSanitizer()) GTEST_SKIP() << "address-space limits break the sanitizer";
  Load(FmtPayload(1, 2, 44100, 16), SampleBytes(kRawPieceBytes), 0);
  const std::string outcome = RunInChild([&] {
    LimitAddressSpaceGrowth(4ull << 20);
    const int code = Save(out / "a.wav");
    return Outcome(code, state) + (store.IsAllocated() ? " allocated" : "");
  });
  EXPECT_EQ(outcome, "31|メモリ不足(2)");
  EXPECT_TRUE(OutputFolder().empty());
}

// Opening such a file for writing would fail, so the rename must not
// replace it. Permission checks pass for root.
TEST_F(WaveWriter, OutputTheUserMayNotWriteIsLeftAsItWas) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX permission bits; the read-only attribute and a file held open are tested on Windows "
                  "by the command line's tests";
#else
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
#endif
  namespace fs = std::filesystem;
  WriteFileBytes(out / "read-only.wav", Bytes(5, 'r'));
  fs::permissions(out / "read-only.wav", fs::perms::owner_read);
  fs::create_directory(out / "locked");
  WriteFileBytes(out / "locked" / "a.wav", Bytes(5, 'l'));
  fs::permissions(out / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  for (const fs::path& target : {out / "read-only.wav", out / "locked" / "a.wav"}) {
    Load(FmtPayload(1, 2, 44100, 16), SampleBytes(40));
    EXPECT_EQ(Outcome(Save(target), state), "31|ファイル保存失敗") << target;
    EXPECT_EQ(ReadFileBytes(target).size(), 5u) << target;
  }
  EXPECT_EQ(OutputFolder(), (std::vector<std::string>{"locked", "read-only.wav"}));

  // Made read-only while the new file was being written: checked again
  // before the rename.
  WriteFileBytes(out / "late.wav", Bytes(5, 'o'));
  PartFile part;
  ASSERT_TRUE(part.Create(out / "late.wav"));
  fs::permissions(out / "late.wav", fs::perms::owner_read);
  EXPECT_EQ(part.Write("new", 3), 3u);
  EXPECT_FALSE(part.Commit());
  EXPECT_EQ(ReadFileBytes(out / "late.wav"), Bytes(5, 'o'));
  EXPECT_EQ(OutputFolder(), (std::vector<std::string>{"late.wav", "locked", "read-only.wav"}));
}

TEST(PartFile, NameIsHiddenBesideTheTargetNeverAWavAndNamesItsWriter) {
  EXPECT_EQ(PartFile::PartPathFor("/x/y/song.wav", 4321, 0xabc), "/x/y/.song.wav.4321-0000000000000abc.tarvel-part");
  EXPECT_EQ(PartFile::WriterOf(".song.wav.4321-0000000000000abc.tarvel-part"), 4321);
  const std::string longName(250, 'n');
  const auto part = PartFile::PartPathFor("/x/" + longName + ".wav", 4194304, ~0ull).filename().string();
  EXPECT_LE(part.size(), 255u);
  EXPECT_EQ(part.front(), '.');
  EXPECT_EQ(PartFile::WriterOf(part), 4194304);
  EXPECT_NE(PartFile::PartPathFor("/x/" + longName + "a.wav", 1, 2),
            PartFile::PartPathFor("/x/" + longName + "b.wav", 1, 2));
  for (const char* other : {"song.wav.1-0000000000000abc.tarvel-part", ".song.wav.tarvel-part",
                            ".song.wav.x1-0000000000000abc.tarvel-part", ".song.wav.1-abc.tarvel-part", ".wav"}) {
    EXPECT_EQ(PartFile::WriterOf(other), std::nullopt) << other;
  }
}

// Two runs writing one output at once: each has its own part file and
// renames only its own complete file, so the target is always one
// writer's whole output.
TEST(PartFile, TwoWritersOfOneTargetNeverShareAFile) {
  TempDir dir;
  const auto target = dir / "a.wav";
  const Bytes first(5000, 'a'), second(7000, 'b');
  PartFile a, b;
  ASSERT_TRUE(a.Create(target));
  ASSERT_EQ(a.Write(first.data(), first.size()), first.size());
  ASSERT_TRUE(b.Create(target));
  EXPECT_NE(a.PartPath(), b.PartPath());
  ASSERT_EQ(b.Write(second.data(), 3000), 3000u);
  ASSERT_TRUE(a.Commit());
  EXPECT_EQ(ReadFileBytes(target), first);
  ASSERT_EQ(b.Write(second.data() + 3000, 4000), 4000u);
  ASSERT_TRUE(b.Commit());
  EXPECT_EQ(ReadFileBytes(target), second);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"a.wav"});
}

// Leftovers are recognised by name and by their lock being free: the
// writer's lock dies with it, whatever became of its process id.
TEST(PartFile, LeftoversOfDeadWritersAreRemovedLiveOnesKept) {
  TempDir dir;
  const auto leftover = [&](long pid, std::uint64_t tag) {
    const auto path = PartFile::PartPathFor(dir / "a.wav", pid, tag);
    WriteFileBytes(path, Bytes(3, 'x'));
    return path;
  };
  const auto dead = leftover(DeadPid(), 1);
  const auto reusedPid = leftover(::getpid(), 2);  // our id, but nobody holds the lock
  const auto folder = PartFile::PartPathFor(dir / "b.wav", DeadPid(), 3);
  std::filesystem::create_directory(folder);
  WriteFileBytes(dir / ".notes.tarvel-part", Bytes(1, 'n'));
  PartFile live;
  ASSERT_TRUE(live.Create(dir / "a.wav"));

  EXPECT_EQ(PartFile::RemoveLeftovers(dir.path()), 2);
  EXPECT_FALSE(std::filesystem::exists(dead));
  EXPECT_FALSE(std::filesystem::exists(reusedPid));
  EXPECT_TRUE(std::filesystem::exists(live.PartPath()));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_TRUE(std::filesystem::exists(dir / ".notes.tarvel-part"));
  EXPECT_EQ(live.Write("x", 1), 1u);
  EXPECT_TRUE(live.Commit());
}

// A second Ctrl-C removes the part files being written, and no new one
// may appear after that.
TEST(PartFile, RegistryListsThePartFileWhileItExists) {
  TempDir dir;
  PartFileRegistry registry;
  PartFile part(&registry);
  ASSERT_TRUE(part.Create(dir / "a.wav"));
  const auto path = part.PartPath();
  registry.RemoveAll();
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(part.Commit());
  EXPECT_FALSE(PartFile(&registry).Create(dir / "b.wav"));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace tarvel
