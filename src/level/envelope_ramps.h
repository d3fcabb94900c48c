#pragma once
// The ramps of the envelope spread over plain pointers inside one window:
// the frames below the ramp h − slope·d are raised to its truncated value,
// many frames per round. Every value compared or stored is the one the
// frame-by-frame double arithmetic gives:
// - a whole-number slope makes every ramp value a whole number, so eight
//   frames go per round in integers;
// - a slope below 1 keeps the truncated value for runs of frames, found
//   with the exact double values at their ends, and the frames of a run are
//   compared with a whole-number threshold eight at a time;
// - other slopes go two frames per round in doubles.

#include <cstdint>

namespace tarvel {

struct Raised {
  std::int64_t frames = 0;  // frames raised
  bool stopped = false;     // a frame not below the ramp was found
};

// Forward from frame k (distance d from the maximum): e and t address frame
// k, `count` frames are in reach. Raises while E lies below the ramp; when
// not stopped, all `count` frames were raised.
Raised RaiseForward(const std::uint16_t* e, std::uint16_t* t, std::int64_t count, double h, double slope,
                    std::int64_t d);

// Backward from frame j (distance d) down: t addresses frame j, `count`
// frames down to the window's start are in reach. Raises while T lies below
// the ramp; the same rule.
Raised RaiseBackward(std::uint16_t* t, std::int64_t count, double h, double slope, std::int64_t d);

}  // namespace tarvel
