/*
 * Converts the format record to and from its 18 file bytes, field by field with shifts, so that
 * neither the host's byte order nor padding in the struct can reach the file.
 */
#include "wav/wave_format.h"

namespace tarvel {
namespace {

void Put16(std::uint8_t* out, std::uint16_t v) {
  out[0] = static_cast<std::uint8_t>(v & 0xFF);
  out[1] = static_cast<std::uint8_t>(v >> 8);
}

// Lowest byte first: 44100, which is 0xAC44, goes out as 44 AC 00 00.
void Put32(std::uint8_t* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

std::uint16_t Get16(const std::uint8_t* in) {
  return static_cast<std::uint16_t>(in[0] | (in[1] << 8));
}

std::uint32_t Get32(const std::uint8_t* in) {
  // Widened before the shift: as a plain int, a top byte of 0x80 or more would not fit once moved
  // up by 24.
  return static_cast<std::uint32_t>(in[0]) | (static_cast<std::uint32_t>(in[1]) << 8) |
         (static_cast<std::uint32_t>(in[2]) << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
}

}  // namespace

std::array<std::uint8_t, WaveFormat::kBytes> WaveFormat::ToBytes() const {
  std::array<std::uint8_t, kBytes> out{};
  Put16(&out[0], formatTag);
  Put16(&out[2], channels);
  Put32(&out[4], sampleRate);
  Put32(&out[8], byteRate);
  Put16(&out[12], blockAlign);
  Put16(&out[14], bitsPerSample);
  Put16(&out[16], extraSize);
  return out;
}

// The offsets must stay the same as in ToBytes.
WaveFormat WaveFormat::FromBytes(std::span<const std::uint8_t, kBytes> bytes) {
  WaveFormat f;
  f.formatTag = Get16(&bytes[0]);
  f.channels = Get16(&bytes[2]);
  f.sampleRate = Get32(&bytes[4]);
  f.byteRate = Get32(&bytes[8]);
  f.blockAlign = Get16(&bytes[12]);
  f.bitsPerSample = Get16(&bytes[14]);
  f.extraSize = Get16(&bytes[16]);
  return f;
}

}  // namespace tarvel
