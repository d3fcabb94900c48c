#pragma once
// Level-matched comparison: an input file played at the level of its
// converted output, so that neither sounds better only for being louder.
// The file on disk is never touched; only the samples on their way to the
// sound device change.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tarvel {

// 10^((output − input) / 20) from a row's two level texts ("89.0");
// nullopt unless both are finite numbers and so is the gain.
std::optional<double> LevelMatchGain(std::string_view inputDb, std::string_view outputDb);

// Scales little-endian 16-bit samples in place by a finite gain: product
// in double, truncated toward zero, saturated to -32768..32767. A
// trailing odd byte is left alone.
void ScaleSamples(std::span<std::uint8_t> bytes, double gain);

}  // namespace tarvel
