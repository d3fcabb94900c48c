// OpenWaveFile: RIFF/WAVE into the sample store, unchanged.

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>

#include "wav/byte_source.h"
#include "wav/riff_chunks.h"
#include "wav/wave_io.h"

namespace tarvel {
namespace {

// Fails with `outcome`; the caller's file closes when it goes out of scope.
ResultCode Fail(JobState& state, Outcome outcome) {
  state.outcome.store(outcome);
  return kFailed;
}

// The format checks, in the order that decides which outcome a file gets.
std::optional<Outcome> FormatProblem(const WaveFormat& f) {
  if (const auto problem = ChannelProblem(f.channels)) return problem;
  if (f.bitsPerSample != 16) return Outcome::Not16Bit;
  if (f.sampleRate != 44100) return Outcome::Not44k;
  if (f.formatTag != 1) return Outcome::NotPcm;
  return std::nullopt;
}

ResultCode ReadFormat(FileSource& file, const ChunkHeader& riff, JobState& state, WaveFormat& format) {
  ChunkHeader fmt;
  if (!FindChunk(file, riff, FourCc("fmt "), fmt)) return Fail(state, Outcome::NoFmt);
  // A 16-byte chunk leaves the extra size 0; bytes past 18 are not read.
  std::array<std::uint8_t, WaveFormat::kBytes> bytes{};
  const std::uint64_t n = std::min<std::uint64_t>(fmt.size, WaveFormat::kBytes);
  if (file.Read(bytes.data(), n) != n) return Fail(state, Outcome::FmtSize);
  format = WaveFormat::FromBytes(bytes);
  if (const auto problem = FormatProblem(format)) return Fail(state, *problem);
  Ascend(file, fmt);
  return kDone;
}

// Memory mode: the data in pieces, on this thread and on helpers the run
// lends. Most of a read's time is the first touch of the store's fresh
// pages, which the threads take in parallel.
bool ReadInPieces(const FileSource& file, std::uint64_t offset, std::uint8_t* into, std::uint64_t bytes,
                  CoreBudget* cores) {
  constexpr std::uint64_t kPiece = 8u << 20;
  const std::uint64_t pieces = (bytes + kPiece - 1) / kPiece;
  const CoreLoan helpers(pieces > 1 ? cores : nullptr, cores != nullptr ? cores->Cores() - 1 : 0);
  std::atomic<std::uint64_t> next{0};
  std::atomic<bool> failed{false};
  RunWithHelpers(helpers.Count(), [&](int) {
    for (std::uint64_t k = next++; k < pieces && !failed; k = next++) {
      const std::uint64_t length = std::min(kPiece, bytes - k * kPiece);
      if (file.ReadAt(offset + k * kPiece, into + k * kPiece, length) != length) failed = true;
    }
  });
  return !failed;
}

ResultCode FillRawFrames(FileSource& file, JobState& state, SampleStore& store, CoreBudget* cores) {
  if (store.Mode() == StoreMode::InMemory) {
    if (!ReadInPieces(file, file.Position(), store.RawBytes(), store.DataSize(), cores)) {
      return Fail(state, Outcome::DataSize);
    }
    return kDone;
  }
  for (std::uint64_t offset = 0; offset < store.DataSize(); offset += kRawPieceBytes) {
    const std::uint64_t length = std::min<std::uint64_t>(kRawPieceBytes, store.DataSize() - offset);
    std::uint8_t* piece = store.MapRawPiece(offset, length);
    if (piece == nullptr) return Fail(state, Outcome::Memory);
    if (file.Read(piece, length) != length) return Fail(state, Outcome::DataSize);
    store.UnmapRawPiece();
  }
  return kDone;
}

ResultCode ReadWave(const std::filesystem::path& path, JobState& state, SampleStore& store, CoreBudget* cores) {
  if (path.empty()) return Fail(state, Outcome::BadPath);
  state.step.store(Step::Reading);

  FileSource file;
  if (!file.Open(path)) return Fail(state, Outcome::OpenFailed);
  ChunkHeader riff;
  if (!FindRiff(file, FourCc("WAVE"), riff)) return Fail(state, Outcome::NotWav);
  WaveFormat format;
  if (ReadFormat(file, riff, state, format) != kDone) return kFailed;

  // Searched onwards from the end of "fmt ": a "data" chunk before it is not found.
  ChunkHeader data;
  if (!FindChunk(file, riff, FourCc("data"), data)) return Fail(state, Outcome::NoData);
  if (data.size == 0) return Fail(state, Outcome::EmptyFile);
  // A truncated file would fail while copying anyway; failing before the
  // store exists spares gigabytes of temporary files for a lying header.
  if (file.Size() - data.dataOffset < data.size) return Fail(state, Outcome::DataSize);

  if (store.AllocateStore(StoreLayout::Of(format, data.size), state) != kDone) return kFailed;
  if (FillRawFrames(file, state, store, cores) != kDone) {
    store.ReleaseStore();
    return kFailed;
  }
  if (!file.Close()) {
    store.ReleaseStore();
    return Fail(state, Outcome::CloseFailed);
  }
  return kDone;
}

}  // namespace

ResultCode OpenWaveFile(FileJob& job, JobState& state, SampleStore& store) {
  job.result = kDone;
  const ResultCode code = ReadWave(job.path, state, store, job.cores);
  job.result = code;
  state.fileJobRunning.store(false, std::memory_order_release);
  return code;
}

}  // namespace tarvel
