#pragma once
// The order-free parts of the measurement, kept off the serial sliding sum
// and done in one sweep: frame magnitudes into the envelope, the peak, the
// extremes of a graph bucket, and whether the samples are small whole
// numbers. Maxima, minima and the test are exact in any order, so these run
// four frames at a time (SSE2, part of every x86-64) with a plain loop
// elsewhere.

#include <cstdint>

namespace tarvel {

// Largest magnitude of a "small whole number" (see FrameScan::whole).
inline constexpr float kSmallWholeLimit = 65536.0f;

struct FrameScan {
  float peak = 0.0f;   // largest magnitude seen
  float hi = 0.0f;     // largest slot value seen
  float lo = 0.0f;     // smallest slot value seen
  bool whole = true;   // every used slot a whole number of magnitude ≤ 65536
};

// For n frames (two float slots each, `channels` used):
// envelope[i] = min(65535, trunc(largest |slot| of frame i)), and the
// figures of `scan` taken further from their values on entry.
void ScanFrames(const float* x, std::uint16_t* envelope, std::int64_t n, int channels, FrameScan& scan);

}  // namespace tarvel
