#pragma once
// The level measurement pass.

#include <memory>

#include "level/conversion_context.h"
#include "level/sweep.h"

namespace tarvel {

// One measurement as two stages of a sweep: the frame scan (frame envelope,
// peak, graph buckets; any block on any thread) and the sliding sum (one
// chain in frame order, behind the scan).
class Measurement {
 public:
  Measurement(ConversionContext& ctx, int iteration);
  ~Measurement();
  Measurement(const Measurement&) = delete;
  Measurement& operator=(const Measurement&) = delete;

  // Adds the scan, reading `input`, and the sum behind it.
  void AddTo(Sweep& sweep, SweepStage* input);
  // The scan's output is the frame envelope; the sum's the level.
  SweepStage& Scan();
  SweepStage& Sum();

 private:
  struct Stages;
  std::unique_ptr<Stages> stages_;
};

// One sweep over the working copy. Writes the frame envelope (largest
// magnitude of each frame, truncated, saturated at 65535), the measured peak,
// the measured level amplitude (RMS of the loudest window of 3 s, channels
// pooled), the after-graph buckets and, when iteration is 0, the before-graph
// buckets. Uses ctx.bucketStep (frames per bucket; 0 or less means one frame
// per bucket, the buckets past the last frame set to 0).
// kFailed: a window could not be mapped (outcome set by the store) or
// the abort flag was seen (outcome Aborted); figures and buffers are then partial.
ResultCode MeasureLevel(int iteration, ConversionContext& ctx);

// The sliding window W in frames for a file: trunc(rate·3), at most
// frameCount − 1; a file of one frame gets 1, so its level is its own RMS.
std::int64_t MeasureWindowFrames(std::uint32_t sampleRate, std::int64_t frameCount);

}  // namespace tarvel
