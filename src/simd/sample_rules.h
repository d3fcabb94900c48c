#pragma once
// The per-sample rules the kernels apply, in plain C++: the portable
// kernels are loops over these, and the vector kernels finish their last
// few samples with them.

#include <cmath>
#include <cstdint>

#include "simd/kernels.h"

namespace tarvel {

inline constexpr double kSampleFullScale = 32767.0;

// y clamped to ±32767 and otherwise truncated toward zero (std::trunc
// semantics, the sign of a zero included). A NaN, which no pass produces
// from finite input, is written as silence rather than left to spread.
inline float TruncToSampleRange(double y) {
  if (y > kSampleFullScale) return 32767.0f;
  if (y < -kSampleFullScale) return -32767.0f;
  if (y != y) return 0.0f;
  return static_cast<float>(std::copysign(static_cast<double>(static_cast<std::int32_t>(y)), y));
}

// A working-copy value as a 16-bit sample: truncated, clamped to ±32767
// (−32768 is never written), NaN as 0.
inline std::int16_t SampleFromWorking(float x) {
  if (x > 32767.0f) return 32767;
  if (x < -32767.0f) return -32767;
  if (x != x) return 0;
  return static_cast<std::int16_t>(x);
}

// A frame magnitude as an envelope value, saturated at 65535; a NaN
// magnitude counts as the largest.
inline std::uint16_t EnvelopeValue(float magnitude) {
  if (!(magnitude < 65535.0f)) return 65535;
  return static_cast<std::uint16_t>(magnitude);
}

inline bool IsSmallWhole(float x) {
  if (!(x >= -kSmallWholeLimit && x <= kSmallWholeLimit)) return false;
  return static_cast<float>(static_cast<std::int32_t>(x)) == x;
}

// The limiter's bin of one working-copy value, trunc(|x·32767| / 32768) at
// most 32767 (a NaN counts as the top bin).
inline int AmplitudeBin(float x) {
  const double m = (x < 0.0f ? -static_cast<double>(x) : static_cast<double>(x)) * 32767.0 / 32768.0;
  return m < 32767.0 ? static_cast<int>(m) : 32767;
}

}  // namespace tarvel
