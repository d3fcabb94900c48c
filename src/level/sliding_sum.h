#pragma once
// The serial heart of the measurement: R += x², R −= (x lagging W frames)²,
// M = max(M, R), sample by sample in channel order, in doubles.
//
// When every square and partial sum of a block is a whole number below 2^53,
// the double additions are exact, so the chain's values are those of the
// same sums in 64-bit integers, in any order. Blocks of whole-number samples
// (the working copy holds whole numbers after every pass but the repair and
// its scaling) take the integer kernel that way; anything else runs the
// plain double chain.

#include <cstdint>

#include "simd/kernels.h"

namespace tarvel {

struct SlidingSum {
  double sum = 0.0;      // R
  double largest = 0.0;  // M
};

// Frames [0, n) of `current` (two float slots per frame, `channels` used);
// `lagging` addresses the frames W back, or is null before the window fills.
// `whole`: the caller has found (FrameScan) every used slot of both to be
// a whole number of magnitude at most 65536. Blocks longer than 65536 frames
// always take the double chain.
void SlideBlock(const Kernels& kernels, SlidingSum& s, const float* current, const float* lagging, std::int64_t n,
                int channels, bool whole);

}  // namespace tarvel
