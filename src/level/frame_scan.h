#pragma once
// The order-free parts of the measurement, kept off the serial sliding sum:
// frame magnitudes into the envelope, the peak, and the extremes of a graph
// bucket. Maxima and minima are exact in any order, so these run four frames
// at a time (SSE2, part of every x86-64) with a plain loop elsewhere.

#include <cstdint>

namespace tarvel {

// envelope[i] = min(65535, trunc(largest |slot| of frame i)); peak = the
// largest magnitude seen, starting from its value on entry.
void ScanFrames(const float* x, std::uint16_t* envelope, std::int64_t n, int channels, float& peak);

// hi / lo = the largest / smallest slot value of n frames, starting from
// their values on entry.
void Extremes(const float* x, std::int64_t n, int channels, float& hi, float& lo);

}  // namespace tarvel
