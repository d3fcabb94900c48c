/*
 * Finds chunks in a RIFF source by hopping from header to header without reading chunk bodies.
 * FindRiff leaves the source just inside the matching form, and FindChunk searches on from there.
 * The source position is shared state, so after a found chunk, Ascend has to run before the next
 * sibling can be searched for.
 */
#include "wav/riff_chunks.h"

#include <algorithm>

namespace tarvel {
namespace {

std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Reads the header at `position` if `headerBytes` fit below `limit`.
bool ReadHeader(ByteSource& source, std::uint64_t position, std::uint64_t limit,
                std::uint64_t headerBytes, ChunkHeader& header) {
  // Testing position first keeps the unsigned subtraction from wrapping. With limit 20 and
  // position 16, 4 bytes remain and an 8-byte header is refused.
  if (position > limit || limit - position < headerBytes) return false;
  std::uint8_t bytes[12] = {};
  source.Seek(position);
  if (source.Read(bytes, headerBytes) != headerBytes) return false;
  header.id = Le32(bytes);
  header.size = Le32(bytes + 4);
  header.formType = headerBytes == 12 ? Le32(bytes + 8) : 0;
  header.dataOffset = position + 8;
  return true;
}

}  // namespace

bool FindRiff(ByteSource& source, std::uint32_t formType, ChunkHeader& riff) {
  const std::uint64_t limit = source.Size();
  for (std::uint64_t position = 0;;) {
    ChunkHeader header;
    if (!ReadHeader(source, position, limit, 12, header)) return false;
    if (header.id == FourCc("RIFF") && header.formType == formType) {
      riff = header;
      source.Seek(header.dataOffset + 4);
      return true;
    }
    // Even an empty chunk advances by 8, so the loop ends; a 5-byte body at offset 20 leads to 26.
    position = header.PaddedEnd();
  }
}

bool FindChunk(ByteSource& source, const ChunkHeader& parent, std::uint32_t id, ChunkHeader& chunk) {
  // A parent size reaching past the end of the file is cut to the file's size.
  const std::uint64_t limit = std::min(parent.dataOffset + parent.size, source.Size());
  for (std::uint64_t position = source.Position();;) {
    ChunkHeader header;
    if (!ReadHeader(source, position, limit, 8, header)) return false;
    if (header.id == id) {
      chunk = header;
      source.Seek(header.dataOffset);
      return true;
    }
    position = header.PaddedEnd();
  }
}

bool ChunkAt(ByteSource& source, const ChunkHeader& parent, std::uint64_t position, ChunkHeader& chunk) {
  return ReadHeader(source, position, std::min(parent.dataOffset + parent.size, source.Size()), 8, chunk);
}

void Ascend(ByteSource& source, const ChunkHeader& chunk) { source.Seek(chunk.PaddedEnd()); }

}  // namespace tarvel
