#pragma once
// Level-matched comparison: an input file played at the level of its
// converted output, so that neither sounds better only for being louder.
// The file on disk is never touched; only the samples on their way to the
// sound device change.

#include <cstdint>
#include <optional>
#include <span>

namespace tarvel {

// 10^((output − input) / 20) from a row's two levels as its cells show
// them; nullopt unless both are there and the gain is finite.
std::optional<double> LevelMatchGain(std::optional<double> inputDb, std::optional<double> outputDb);

// Scales little-endian 16-bit samples in place by a finite gain: product
// in double, truncated toward zero, saturated to -32768..32767. A
// trailing odd byte is left alone.
void ScaleSamples(std::span<std::uint8_t> bytes, double gain);

}  // namespace tarvel
