#pragma once
// The serial heart of the measurement: R += x², R −= (x lagging W frames)²,
// M = max(M, R), sample by sample in channel order, in doubles.
//
// When every square and partial sum of a block is a whole number below 2^53,
// the double additions are exact, so any grouping gives the same values.
// Blocks of whole-number samples (the working copy holds whole numbers
// after every pass but the repair) take a shorter chain that way; anything
// else runs the plain one.

#include <cstdint>

namespace tarvel {

struct SlidingSum {
  double sum = 0.0;      // R
  double largest = 0.0;  // M
};

// Frames [0, n) of `current` (two float slots per frame, `channels` used);
// `lagging` addresses the frames W back, or is null before the window fills.
// `whole`: the caller has found (FrameScan) every used slot of both to be
// a whole number of magnitude at most 65536. Blocks longer than 65536 frames
// always take the plain chain.
void SlideBlock(SlidingSum& s, const float* current, const float* lagging, std::int64_t n,
                int channels, bool whole);

}  // namespace tarvel
