#pragma once
// The chunks of an input WAV file besides its format and data (LIST, bext,
// iXML, cue, ...), for an output that keeps them: in the input's order,
// each one before or after the data chunk as it was there.

#include <cstdint>
#include <vector>

#include "wav/byte_source.h"
#include "wav/part_file.h"

namespace tarvel {

struct ExtraChunk {
  std::uint32_t id = 0;
  std::uint32_t size = 0;
  std::uint64_t dataOffset = 0;  // of the body, in the input
  bool afterData = false;

  // Header, body and pad byte.
  std::uint64_t WrittenBytes() const { return 8ull + size + (size & 1u); }
};

// The chunks of the RIFF/WAVE form in `source` but the "fmt " and "data"
// chunks the reader takes, whole chunks only: a chunk that runs past the
// end of the form or the file ends the list. Other chunks named "fmt " or
// "data" are left out, so that the output has one of each.
std::vector<ExtraChunk> ListExtraChunks(ByteSource& source);

// Copies `chunk` from `source` to `out`, its pad byte written as 0. False
// on a short read or write.
bool CopyChunk(ByteSource& source, const ExtraChunk& chunk, PartFile& out);

}  // namespace tarvel
