#pragma once
// Walking the chunks of a RIFF file. Chunk bodies are padded to an even
// length. A search ends, without reading anything past it, when the next
// header would not fit inside the parent chunk or the file; chunk sizes up
// to 0xFFFFFFFF are handled in 64 bits.

#include <cstdint>

#include "wav/byte_source.h"

namespace tarvel {

constexpr std::uint32_t FourCc(const char (&id)[5]) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[0])) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[1])) << 8) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[2])) << 16) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[3])) << 24);
}

struct ChunkHeader {
  std::uint32_t id = 0;
  std::uint32_t size = 0;
  std::uint32_t formType = 0;     // RIFF chunks only
  std::uint64_t dataOffset = 0;   // first byte after the 8-byte header

  std::uint64_t PaddedEnd() const { return dataOffset + size + (size & 1u); }
};

// Searches the top-level chunks from the start of the source for a RIFF
// chunk of form `formType`, passing over every other chunk. On success the
// position is just after the form type.
bool FindRiff(ByteSource& source, std::uint32_t formType, ChunkHeader& riff);

// Searches onwards from the current position, inside `parent`, for the
// chunk `id`. On success the position is at the chunk's first data byte.
bool FindChunk(ByteSource& source, const ChunkHeader& parent, std::uint32_t id, ChunkHeader& chunk);

// Reads the header of the chunk at `position` inside `parent`: false when
// it does not fit inside the parent chunk or the file.
bool ChunkAt(ByteSource& source, const ChunkHeader& parent, std::uint64_t position, ChunkHeader& chunk);

// Moves to the end of `chunk`, past its pad byte.
void Ascend(ByteSource& source, const ChunkHeader& chunk);

}  // namespace tarvel
