/*
 * Turns a level difference in decibels into an amplitude factor and applies it to raw sample
 * bytes.
 */
#include "player/level_match.h"

#include <cmath>

namespace tarvel {
std::optional<double> LevelMatchGain(std::optional<double> inputDb, std::optional<double> outputDb) {
  if (!inputDb || !outputDb) return std::nullopt;
  // An output at -14 dB against an input at -20 dB gives 10^(6/20), about 1.995.
  const double gain = std::pow(10.0, (*outputDb - *inputDb) / 20.0);
  if (!std::isfinite(gain)) return std::nullopt;
  return gain;
}

void ScaleSamples(std::span<std::uint8_t> bytes, double gain) {
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto sample = static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8));
    const double v = sample * gain;
    // Clamped before the cast, since converting a double outside the integer's range is undefined.
    const std::int32_t out = v >= 32767.0 ? 32767 : v <= -32768.0 ? -32768 : static_cast<std::int32_t>(v);
    const auto bits = static_cast<std::uint16_t>(out);
    bytes[i] = static_cast<std::uint8_t>(bits & 0xFF);
    bytes[i + 1] = static_cast<std::uint8_t>(bits >> 8);
  }
}

}  // namespace tarvel
