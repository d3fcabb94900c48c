/*
 * Walks the chunks forward and fills the layout only after the last check, so a false return
 * leaves the caller's layout as it was.
 */
#include "wav/wave_layout.h"

#include <algorithm>
#include <array>

#include "wav/riff_chunks.h"

namespace tarvel {

bool FindWaveLayout(ByteSource& source, WaveLayout& layout) {
  ChunkHeader riff, fmt, data;
  if (!FindRiff(source, FourCc("WAVE"), riff)) return false;
  if (!FindChunk(source, riff, FourCc("fmt "), fmt)) return false;
  std::array<std::uint8_t, WaveFormat::kBytes> bytes{};
  const std::uint64_t n = std::min<std::uint64_t>(fmt.size, WaveFormat::kBytes);
  if (source.Read(bytes.data(), n) != n) return false;
  // At most 18 bytes of the chunk were read; this leaves it, so the search goes on behind it.
  Ascend(source, fmt);
  if (!FindChunk(source, riff, FourCc("data"), data)) return false;
  if (source.Size() - data.dataOffset < data.size) return false;
  layout.format = WaveFormat::FromBytes(bytes);
  layout.dataOffset = data.dataOffset;
  layout.dataSize = data.size;
  return true;
}

}  // namespace tarvel
