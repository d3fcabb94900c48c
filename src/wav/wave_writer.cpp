// SaveWaveFile: the raw frames behind a 46-byte header (with the input's
// other chunks around them when asked), then the store is released,
// whatever happens.

#include <algorithm>
#include <array>

#include "wav/byte_source.h"
#include "wav/extra_chunks.h"
#include "wav/part_file.h"
#include "wav/wave_io.h"

namespace tarvel {
namespace {

ResultCode Fail(JobState& state, Outcome outcome) {
  state.outcome.store(outcome);
  return kFailed;
}

void PutId(std::uint8_t* out, const char (&id)[5]) { std::copy(id, id + 4, out); }

void PutU32(std::uint8_t* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

template <std::size_t N>
bool WriteAll(PartFile& out, const std::array<std::uint8_t, N>& bytes) {
  return out.Write(bytes.data(), N) == N;
}

// The header goes out in the pieces a chunk writer would write, so that a
// short write names the step it stopped in. `extraBytes`: the kept chunks.
ResultCode WriteFormat(PartFile& out, JobState& state, const SampleStore& store, std::uint64_t extraBytes) {
  const std::uint64_t riffSize = 38ull + extraBytes + store.DataSize() + (store.DataSize() & 1u);
  std::array<std::uint8_t, 12> riff{};
  PutId(&riff[0], "RIFF");
  // Data within 38 bytes of 4 GiB would wrap the size to a tiny number that
  // hides every chunk; the largest size keeps them reachable.
  PutU32(&riff[4], static_cast<std::uint32_t>(std::min<std::uint64_t>(riffSize, 0xFFFFFFFFull)));
  PutId(&riff[8], "WAVE");
  if (!WriteAll(out, riff)) return Fail(state, Outcome::SaveRiff);

  std::array<std::uint8_t, 8> fmt{};
  PutId(&fmt[0], "fmt ");
  PutU32(&fmt[4], WaveFormat::kBytes);
  if (!WriteAll(out, fmt)) return Fail(state, Outcome::SaveFmt);
  if (!WriteAll(out, store.Format().ToBytes())) return Fail(state, Outcome::SaveFormat);
  return kDone;
}

ResultCode WriteDataHeader(PartFile& out, JobState& state, const SampleStore& store) {
  std::array<std::uint8_t, 8> data{};
  PutId(&data[0], "data");
  PutU32(&data[4], store.DataSize());
  if (!WriteAll(out, data)) return Fail(state, Outcome::SaveDataHeader);
  return kDone;
}

// The input's other chunks that stood before (or after) its data chunk.
ResultCode CopyChunks(FileSource& input, const std::vector<ExtraChunk>& chunks, bool afterData, PartFile& out,
               JobState& state) {
  for (const ExtraChunk& chunk : chunks) {
    if (chunk.afterData == afterData && !CopyChunk(input, chunk, out)) return Fail(state, Outcome::SaveFailed);
  }
  return kDone;
}

ResultCode WriteRawFrames(PartFile& out, JobState& state, SampleStore& store) {
  if (store.Mode() == StoreMode::InMemory) {
    if (out.Write(store.RawBytes(), store.DataSize()) != store.DataSize()) {
      return Fail(state, Outcome::SaveData);
    }
    return kDone;
  }
  for (std::uint64_t offset = 0; offset < store.DataSize(); offset += kRawPieceBytes) {
    const std::uint64_t length = std::min<std::uint64_t>(kRawPieceBytes, store.DataSize() - offset);
    const std::uint8_t* piece = store.MapRawPiece(offset, length);
    if (piece == nullptr) return Fail(state, Outcome::Memory2);
    if (out.Write(piece, length) != length) return Fail(state, Outcome::DataSize);
    store.UnmapRawPiece();
  }
  return kDone;
}

ResultCode WriteWave(const FileJob& job, JobState& state, SampleStore& store) {
  const std::filesystem::path& path = job.path;
  if (path.empty()) return Fail(state, Outcome::BadPath);
  FileSource input;
  std::vector<ExtraChunk> chunks;
  if (!job.chunksFrom.empty()) {
    if (!input.Open(job.chunksFrom)) return Fail(state, Outcome::SaveFailed);
    chunks = ListExtraChunks(input);
  }
  std::uint64_t extraBytes = 0;
  for (const ExtraChunk& chunk : chunks) extraBytes += chunk.WrittenBytes();

  PartFile out(job.partFiles);
  const bool created = job.folder != nullptr ? out.Create(*job.folder, path.filename()) : out.Create(path);
  if (!created) return Fail(state, Outcome::SaveFailed);
  if (WriteFormat(out, state, store, extraBytes) != kDone) return kFailed;
  if (CopyChunks(input, chunks, false, out, state) != kDone) return kFailed;
  if (WriteDataHeader(out, state, store) != kDone) return kFailed;
  if (WriteRawFrames(out, state, store) != kDone) return kFailed;
  store.ReleaseStore();
  // A missing pad byte or a failed rename must not pass for a saved file.
  const std::array<std::uint8_t, 1> pad{};
  if (store.DataSize() % 2 != 0 && !WriteAll(out, pad)) return Fail(state, Outcome::SaveFailed);
  if (CopyChunks(input, chunks, true, out, state) != kDone) return kFailed;
  const Placed placed = job.replace ? (out.Commit() ? Placed::Done : Placed::Failed) : out.CommitNew();
  if (placed == Placed::TargetExists) return Fail(state, Outcome::SkippedExists);
  if (placed != Placed::Done) return Fail(state, Outcome::SaveFailed);
  return kDone;
}

}  // namespace

ResultCode SaveWaveFile(FileJob& job, JobState& state, SampleStore& store) {
  job.result = kDone;
  state.step.store(Step::Saving);
  const ResultCode code = WriteWave(job, state, store);
  store.ReleaseStore();  // on every path, so the next file can allocate again
  job.result = code;
  state.fileJobRunning.store(false, std::memory_order_release);
  return code;
}

}  // namespace tarvel
