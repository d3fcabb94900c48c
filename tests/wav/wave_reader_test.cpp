/*
 * Feeds OpenWaveFile with WAV files built byte by byte in a temporary folder and checks the result
 * code, the status text and what the sample store holds afterwards. The fixture's Read sets the
 * store's memory budget and runs one job; RawFrames then gathers the stored bytes for comparison
 * with the generated samples. A budget of zero forces the file-backed mode and kLarge keeps the
 * data in memory, so several tests run the same input through both. State and store are shared
 * within a test, so loops reset what they check.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <optional>

#include "jobs/worker_runner.h"
#include "support/test_support.h"
#include "wav/wave_io.h"
#include "wav_test_util.h"

namespace tarvel {
namespace {

using namespace tarvel::testing;

// 1 TiB, far above the data of any test here, so a store with this budget stays in memory.
constexpr std::uint64_t kLarge = 1ull << 40;

Bytes CdFmt(std::size_t bytes = 16) { return FmtPayload(1, 2, 44100, 16, bytes); }

struct ReadOutcome {
  int code;
  std::string status;
  FileJob job;
};

class WaveReader : public ::testing::Test {
 protected:
  std::filesystem::path Put(const Bytes& bytes, const std::string& name = "in.wav") {
    WriteFileBytes(dir / name, bytes);
    return dir / name;
  }
  // Applies the budget before the open, because it decides the store's mode. The running flag is
  // raised first so that finding it lowered afterwards proves that OpenWaveFile cleared it, on
  // failure as well as on success.
  int Read(const std::filesystem::path& path, std::uint64_t budget = kLarge, CoreBudget* cores = nullptr) {
    store.SetSettings({dir.path(), budget});
    state.fileJobRunning = true;
    FileJob job{path};
    job.cores = cores;
    const int code = OpenWaveFile(job, state, store);
    EXPECT_EQ(job.result, code);
    EXPECT_FALSE(state.fileJobRunning.load());
    return code;
  }
  // Returns all stored data bytes in either mode. File-backed data is copied one mapped piece at a
  // time, each unmapped before the next is mapped; the last may be short, so 2 * kRawPieceBytes +
  // 6 bytes come as two full pieces and one of 6.
  Bytes RawFrames() {
    if (store.Mode() == StoreMode::InMemory) return Bytes(store.RawBytes(), store.RawBytes() + store.dataSize);
    Bytes out;
    for (std::uint64_t offset = 0; offset < store.dataSize; offset += kRawPieceBytes) {
      const auto length = std::min<std::uint64_t>(kRawPieceBytes, store.dataSize - offset);
      const std::uint8_t* piece = store.MapRawPiece(offset, length);
      out.insert(out.end(), piece, piece + length);
      store.UnmapRawPiece();
    }
    return out;
  }

  TempDir dir;
  JobState state;
  // Declared after dir because it is built from dir's path; it is also destroyed first, before the
  // folder goes.
  SampleStore store{{dir.path(), kLarge}};
};

TEST_F(WaveReader, EveryRejectionHasItsMessageAndLeavesNothingOpen) {
  const Bytes samples = SampleBytes(400);
  const Bytes data = Chunk("data", samples);
  std::filesystem::create_directory(dir / "folder.wav");
#ifdef _WIN32
  // No named pipe lives in a folder there: a device name stands in.
  const std::string pipe = "NUL";
#else
  // A blocking read-only open of a FIFO waits until a writer appears, so this case would hang the
  // test if the reader opened it that way.
  ASSERT_EQ(::mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
  const std::string pipe = "pipe.wav";
#endif
  // Either file holds the bytes to write to in.wav, or path names something in the temporary
  // folder. An engaged but empty file is a real zero-length input, unlike nullopt.
  struct Case {
    const char* what;
    std::optional<Bytes> file;  // nullopt: the path names no file
    std::string path;
    std::string message;
  };
  // Several rows carry more than one fault to pin the order of the checks: 3 channels, 32 bits and
  // 48 kHz together must report the channels. The RIFF size 4 + 24 covers the form name and one
  // fmt chunk (8 header bytes + 16), so the data chunk lies outside it and must not be found,
  // though its bytes are in the file.
  const Case cases[] = {
      {"empty path", std::nullopt, "", "ファイルパス不正"},
      {"missing file", std::nullopt, "missing.wav", "ファイルオープン失敗"},
      {"directory", std::nullopt, "folder.wav", "ファイルオープン失敗"},
      {"named pipe without a writer", std::nullopt, pipe, "ファイルオープン失敗"},
      {"zero-length file", Bytes{}, "", "WAVファイルではありません"},
      {"text", Bytes(100, 'x'), "", "WAVファイルではありません"},
      {"RIFF of another form only", Riff("AVI ", Chunk("fmt ", CdFmt())), "", "WAVファイルではありません"},
      {"RIFF header cut short", Bytes{'R', 'I', 'F', 'F', 8, 0, 0, 0, 'W', 'A'}, "", "WAVファイルではありません"},
      {"no fmt", Riff("WAVE", data), "", "ファイルフォーマット不正"},
      {"fmt longer than the file", Riff("WAVE", Chunk("fmt ", 40, Bytes(10, 1))), "", "ファイルサイズ異常"},
      {"six channels", Riff("WAVE", Concat({Chunk("fmt ", FmtPayload(1, 6, 44100, 16)), data})), "",
       "音源が2Chを超えています"},
      {"zero channels", Riff("WAVE", Concat({Chunk("fmt ", FmtPayload(1, 0, 44100, 16)), data})), "",
       "音源のCh数が0以下です"},
      {"24 bits", Riff("WAVE", Concat({Chunk("fmt ", FmtPayload(1, 2, 44100, 24)), data})), "",
       "16Bit音源ではありません"},
      {"32-bit float", Riff("WAVE", Concat({Chunk("fmt ", FmtPayload(3, 2, 44100, 32, 18)), data})), "",
       "16Bit音源ではありません"},
      {"48 kHz", Riff("WAVE", Concat({Chunk("fmt ", FmtPayload(1, 2, 48000, 16)), data})), "",
       "サンプリング周波数が44.1KHz音源ではありません"},
      {"extensible", Riff("WAVE", Concat({Chunk("fmt ", FmtPayload(0xFFFE, 2, 44100, 16, 40, 22)), data})), "",
       "PCM音源ではありません"},
      {"channel count checked before bits", Riff("WAVE", Concat({Chunk("fmt ", FmtPayload(3, 3, 48000, 32)), data})),
       "", "音源が2Chを超えています"},
      {"data before fmt", Riff("WAVE", Concat({data, Chunk("fmt ", CdFmt())})), "",
       "WAVファイルデータフォーマット不正"},
      {"skipped chunk of size 0xFFFFFFFF", Riff("WAVE", Concat({Chunk("fmt ", CdFmt()), Chunk("LIST", 0xFFFFFFFF, Bytes(8, 0)), data})),
       "", "WAVファイルデータフォーマット不正"},
      {"RIFF size ends before data", Riff("WAVE", 4 + 24, Concat({Chunk("fmt ", CdFmt()), data})), "",
       "WAVファイルデータフォーマット不正"},
      {"RIFF size ends before fmt", Riff("WAVE", 4, Concat({Chunk("fmt ", CdFmt()), data})), "",
       "ファイルフォーマット不正"},
      {"empty data", Riff("WAVE", Concat({Chunk("fmt ", CdFmt()), Chunk("data", Bytes{})})), "", "空ファイル"},
      {"truncated data", Riff("WAVE", Concat({Chunk("fmt ", CdFmt()), Chunk("data", 1000, Bytes(10, 1))})), "",
       "データサイズ異常"},
      {"data size 0xFFFFFFFF", Riff("WAVE", Concat({Chunk("fmt ", CdFmt()), Chunk("data", 0xFFFFFFFF, Bytes(10, 1))})),
       "", "データサイズ異常"},
  };
  for (const Case& c : cases) {
    for (std::uint64_t budget : {kLarge, std::uint64_t{0}}) {
      // An empty path is kept empty, since joining it to dir would name the folder itself.
      std::filesystem::path path = c.path.empty() ? std::filesystem::path{} : dir / c.path;
      if (c.file) path = Put(*c.file);
      // Counted after the input is written and just before the read, so a difference below comes
      // from the read alone.
      const int fds = OpenFdCount();
      // Cleared on each pass; otherwise a message left by the previous case could satisfy the
      // checks.
      state.status.Set("");
      state.activity.Set("");
      EXPECT_EQ(Read(path, budget), kFailed) << c.what;
      EXPECT_EQ(state.status.Get(), c.message) << c.what << " budget " << budget;
      // The empty path is refused before the activity text is set; the other cases get as far as
      // announcing the read.
      EXPECT_EQ(state.activity.Get(), path.empty() ? "" : "ファイル読み込み中") << c.what;
      EXPECT_FALSE(store.IsAllocated()) << c.what;
      EXPECT_EQ(OpenFdCount(), fds) << c.what;
    }
  }
}

TEST_F(WaveReader, AcceptedFilesKeepTheFormatRecordAndEveryDataByte) {
  struct Case {
    const char* what;
    Bytes fmt;
    std::uint16_t channels;
    std::size_t dataBytes;
    std::uint64_t frames;
    std::uint16_t extraSize;
  };
  // Frames are data bytes divided by 2 bytes per channel, rounded down: 4003 bytes of stereo give
  // 1000 frames with 3 bytes over, and 301 bytes of mono give 150 with 1 over. The extra size is 0
  // when the fmt chunk has only 16 bytes and so lacks that field.
  const Case cases[] = {
      {"16-byte fmt, stereo", CdFmt(16), 2, 4000, 1000, 0},
      {"18-byte fmt with extra size", FmtPayload(1, 2, 44100, 16, 18, 7), 2, 400, 100, 7},
      {"longer fmt: only 18 bytes kept", FmtPayload(1, 1, 44100, 16, 22, 3), 1, 10, 5, 3},
      {"partial frame kept, odd size", CdFmt(16), 2, 4003, 1000, 0},
      {"two bytes of stereo: zero frames", CdFmt(16), 2, 2, 0, 0},
      {"mono", FmtPayload(1, 1, 44100, 16), 1, 301, 150, 0},
  };
  for (const Case& c : cases) {
    for (std::uint64_t budget : {kLarge, std::uint64_t{0}}) {
      const Bytes samples = SampleBytes(c.dataBytes, static_cast<std::uint32_t>(c.dataBytes));
      const auto path = Put(Riff("WAVE", Concat({Chunk("fmt ", c.fmt), Chunk("data", samples)})));
      state.status.Set("before");
      ASSERT_EQ(Read(path, budget), kDone) << c.what << " " << state.status.Get();
      EXPECT_EQ(state.status.Get(), "before") << c.what;  // written only on failure
      EXPECT_EQ(store.Mode(), budget == 0 ? StoreMode::FileBacked : StoreMode::InMemory);
      EXPECT_EQ(store.format.channels, c.channels) << c.what;
      EXPECT_EQ(store.format.extraSize, c.extraSize) << c.what;
      EXPECT_EQ(store.format.sampleRate, 44100u);
      EXPECT_EQ(store.channels, c.channels);
      // The size counts the bytes of a partial frame that frameCount leaves out; both must hold
      // for the 4003-byte case.
      EXPECT_EQ(store.dataSize, c.dataBytes) << c.what;
      EXPECT_EQ(store.frameCount, c.frames) << c.what;
      EXPECT_EQ(RawFrames(), samples) << c.what;
      // A successful read leaves the store allocated, so it is released before the next pass
      // changes the budget.
      store.ReleaseStore();
    }
  }
}

TEST_F(WaveReader, OtherChunksAndOtherRiffFormsArePassedOver) {
  const Bytes samples = SampleBytes(64);
  // RIFF chunks start on even offsets. After an odd size such as 33, 5, 3 or 13, a reader that
  // forgot the pad byte would look for the next chunk one byte early and lose its way.
  const Bytes file = Concat({
      Riff("AVI ", Chunk("junk", Bytes(33, 0))),  // a whole RIFF of another form first
      Chunk("JUNK", Bytes(5, 0)),                 // and a stray top-level chunk, odd size
      Riff("WAVE", 0xFFFFFFFF,                    // a RIFF size that overstates
           Concat({Chunk("bext", Bytes(3, 9)), Chunk("fmt ", CdFmt()), Chunk("LIST", Bytes(13, 'a')),
                   Chunk("fact", Bytes(4, 0)), Chunk("data", samples), Chunk("LIST", Bytes(7, 0))})),
  });
  ASSERT_EQ(Read(Put(file)), kDone) << state.status.Get();
  EXPECT_EQ(store.dataSize, 64u);
  EXPECT_EQ(RawFrames(), samples);
}

TEST_F(WaveReader, FileBackedModeCopiesSeveralPiecesExactly) {
  // Two full pieces and a 6-byte tail, so both piece boundaries and a short last piece are
  // covered.
  const Bytes samples = SampleBytes(2 * kRawPieceBytes + 6);
  const auto path = Put(Riff("WAVE", Concat({Chunk("fmt ", CdFmt()), Chunk("data", samples)})));
  ASSERT_EQ(Read(path, 0), kDone) << state.status.Get();
  ASSERT_EQ(store.Mode(), StoreMode::FileBacked);
  EXPECT_EQ(RawFrames(), samples);
  // Looks at the temporary file itself, not through the store: data byte n lies at offset n, with
  // no header before it, so the second piece starts at kRawPieceBytes.
  EXPECT_EQ(ReadBytesAt(dir / kTempRawFrames, kRawPieceBytes, 16),
            Bytes(samples.begin() + kRawPieceBytes, samples.begin() + kRawPieceBytes + 16));
}

// In memory, helpers read pieces of 8 MiB side by side: every byte must
// land where one thread would have put it, the odd piece at the end too.
TEST_F(WaveReader, HelpersReadTheDataInPiecesExactly) {
  // Three full pieces of 8 MiB and a last one of 10 bytes.
  const Bytes samples = SampleBytes(3 * (8u << 20) + 10);
  const auto path = Put(Riff("WAVE", Concat({Chunk("fmt ", CdFmt()), Chunk("data", samples)})));
  CoreBudget cores(3);
  ASSERT_EQ(Read(path, kLarge, &cores), kDone) << state.status.Get();
  ASSERT_EQ(store.Mode(), StoreMode::InMemory);
  EXPECT_EQ(RawFrames(), samples);
  EXPECT_EQ(cores.Borrow(3), 3);  // every helper given back
}

TEST_F(WaveReader, StoreFailuresKeepTheirOwnMessages) {
  const auto path = Put(Riff("WAVE", Concat({Chunk("fmt ", CdFmt()), Chunk("data", SampleBytes(400))})));
  // A folder already holding the temporary file's name makes its creation fail. The zero budget is
  // needed, as the file-backed mode is what creates it, and the store's own message must survive
  // in the status.
  std::filesystem::create_directory(dir / kTempScratchEnvelope);
  EXPECT_EQ(Read(path, 0), kFailed);
  EXPECT_EQ(state.status.Get(), "ﾃﾞｨｽｸ空容量不足もしくはﾌｧｲﾙｼｽﾃﾑ制限によりﾌｧｲﾙ作成失敗(3)");
  EXPECT_FALSE(store.IsAllocated());
}

TEST_F(WaveReader, RawPieceThatCannotBeMappedIsOutOfMemory) {
  if (!testing::CanRunInChild()) GTEST_SKIP() << "process limits need fork (POSIX)";
  if (UnderAddressSanitizer()) GTEST_SKIP() << "address-space limits break the sanitizer";
  const auto path = Put(Riff("WAVE", Concat({Chunk("fmt ", CdFmt()), Chunk("data", SampleBytes(kRawPieceBytes))})));
  const std::string outcome = RunInChild([&] {
    // Set in the child after the input is written, so only the read is squeezed. The test relies
    // on a full raw piece needing more than these 4 MiB of address space.
    LimitAddressSpaceGrowth(4ull << 20);
    const int code = Read(path, 0);
    // The suffix makes the single string comparison below also fail if the store was not released.
    return Outcome(code, state) + (store.IsAllocated() ? " allocated" : "");
  });
  EXPECT_EQ(outcome, "31|メモリ不足");
}

TEST_F(WaveReader, RunsOnAWorkerThreadBehindTheRunner) {
  const Bytes samples = SampleBytes(4000);
  const auto path = Put(Riff("WAVE", Concat({Chunk("fmt ", CdFmt()), Chunk("data", samples)})));
  // The good path comes first, so the empty path then fails on a store still loaded from the first
  // pass.
  for (const auto& p : {path, std::filesystem::path{}}) {
    WaitPump pump;
    FileJob job{p};
    // The job is captured by reference and its result is read right after, which relies on
    // RunWorker returning only once the work is done.
    RunWorker(state.fileJobRunning, state.fileJobThread, pump, [&] { OpenWaveFile(job, state, store); });
    EXPECT_FALSE(state.fileJobThread.Holds());
    if (p.empty()) {
      EXPECT_EQ(job.result, kFailed);
      EXPECT_EQ(state.status.Get(), "ファイルパス不正");
    } else {
      EXPECT_EQ(job.result, kDone);
      EXPECT_EQ(RawFrames(), samples);
    }
  }
}

}  // namespace
}  // namespace tarvel
