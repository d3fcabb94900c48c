/*
 * Carries a WAV file's additional chunks over to an output in two steps: ListExtraChunks notes
 * where each one lies, and CopyChunk later seeks back to that place and streams the body, so no
 * body is held in memory whole.
 */
#include "wav/extra_chunks.h"

#include <algorithm>
#include <array>

#include "wav/riff_chunks.h"

namespace tarvel {

std::vector<ExtraChunk> ListExtraChunks(ByteSource& source) {
  std::vector<ExtraChunk> chunks;
  ChunkHeader riff;
  if (!FindRiff(source, FourCc("WAVE"), riff)) return chunks;
  const std::uint64_t end = std::min<std::uint64_t>(riff.dataOffset + riff.size, source.Size());
  bool formatSeen = false, dataSeen = false;
  ChunkHeader chunk;
  // The 4 skips the form type "WAVE", which precedes the first chunk.
  for (std::uint64_t position = riff.dataOffset + 4; ChunkAt(source, riff, position, chunk);
       position = chunk.PaddedEnd()) {
    if (chunk.dataOffset + chunk.size > end) break;
    if (chunk.id == FourCc("fmt ") || chunk.id == FourCc("data")) {
      // The reader takes the first "fmt " and the first "data" after it.
      if (chunk.id == FourCc("fmt ")) formatSeen = true;
      // A "data" before any "fmt " does not count, so chunks after it are still listed as before
      // the data.
      if (chunk.id == FourCc("data") && formatSeen) dataSeen = true;
      continue;
    }
    chunks.push_back({chunk.id, chunk.size, chunk.dataOffset, dataSeen});
  }
  return chunks;
}

bool CopyChunk(ByteSource& source, const ExtraChunk& chunk, PartFile& out) {
  std::array<std::uint8_t, 8> header{};
  for (int i = 0; i < 4; ++i) {
    // Least significant byte first: a size of 258 becomes 02 01 00 00.
    header[i] = static_cast<std::uint8_t>(chunk.id >> (8 * i));
    header[4 + i] = static_cast<std::uint8_t>(chunk.size >> (8 * i));
  }
  if (out.Write(header.data(), header.size()) != header.size()) return false;
  // At most 1 MiB at a time; an empty chunk gets an empty buffer and skips the loop.
  std::vector<std::uint8_t> buffer(std::min<std::uint64_t>(chunk.size, 1u << 20));
  source.Seek(chunk.dataOffset);
  for (std::uint64_t left = chunk.size; left > 0;) {
    const std::uint64_t piece = std::min<std::uint64_t>(left, buffer.size());
    if (source.Read(buffer.data(), piece) != piece || out.Write(buffer.data(), piece) != piece) return false;
    left -= piece;
  }
  const std::uint8_t pad = 0;
  return (chunk.size & 1u) == 0 || out.Write(&pad, 1) == 1;
}

}  // namespace tarvel
