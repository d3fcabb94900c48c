#pragma once
// Where a WAV file keeps its samples, found by the reader's chunk rules
// without reading them: the first RIFF/WAVE chunk, its "fmt " chunk, and
// the "data" chunk after it. The player uses it to play a file in place.

#include <cstdint>

#include "wav/byte_source.h"
#include "wav/wave_format.h"

namespace tarvel {

struct WaveLayout {
  WaveFormat format;             // a 16-byte "fmt " chunk leaves extraSize 0
  std::uint64_t dataOffset = 0;  // first byte of the "data" chunk's body
  std::uint64_t dataSize = 0;
};

// False when the source is not RIFF/WAVE, lacks either chunk (a "data"
// chunk before "fmt " is not found), or its data chunk runs past the end of
// the source. The format is not checked.
bool FindWaveLayout(ByteSource& source, WaveLayout& layout);

}  // namespace tarvel
