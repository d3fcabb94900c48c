#pragma once
// The 18-byte format record of a WAV file (the WAVEFORMATEX layout).

#include <array>
#include <cstdint>
#include <span>

namespace tarvel {

struct WaveFormat {
  static constexpr std::size_t kBytes = 18;

  std::uint16_t formatTag = 0;
  std::uint16_t channels = 0;
  std::uint32_t sampleRate = 0;
  std::uint32_t byteRate = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bitsPerSample = 0;
  std::uint16_t extraSize = 0;

  // Little-endian, in field order.
  std::array<std::uint8_t, kBytes> ToBytes() const;
  static WaveFormat FromBytes(std::span<const std::uint8_t, kBytes> bytes);

  bool operator==(const WaveFormat&) const = default;
};

}  // namespace tarvel
