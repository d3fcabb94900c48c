#include "level/measure_level.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "level/frame_scan.h"
#include "level/pass_blocks.h"
#include "level/sliding_sum.h"

namespace tarvel {
namespace {

constexpr AreaSelection kAreas{.workingCopy = true, .frameEnvelope = true};

std::int16_t GraphValue(double v) {
  if (v >= 32767.0) return 32767;
  if (v <= -32768.0) return -32768;
  return static_cast<std::int16_t>(v);  // truncation toward zero
}

// The graph buckets: the extremes of each bucket, taken by the frame scan.
class Buckets {
 public:
  Buckets(ConversionContext& ctx, int iteration, std::int64_t frameCount)
      : ctx_(ctx), before_(iteration == 0), step_(ctx.bucketStep > 0 ? ctx.bucketStep : 1) {
    // Files of fewer than 4096 frames fill one bucket per frame; the rest
    // would otherwise show another file's waveform.
    if (frameCount < kGraphBuckets) ClearFrom(frameCount);
  }

  // Scans frames [first, first + n) of the block starting at x one bucket
  // at a time (a bucket may span blocks: `scan` carries its extremes).
  void Scan(const float* x, std::uint16_t* envelope, std::int64_t first, std::int64_t n, int channels,
            FrameScan& scan) {
    std::int64_t u = first;
    const std::int64_t end = first + n;
    while (u < end) {
      const std::int64_t k = u / step_;
      const bool shown = k < kGraphBuckets;
      const std::int64_t segmentEnd = shown ? std::min(end, (k + 1) * step_) : end;
      if (shown && u % step_ == 0) scan.hi = scan.lo = x[2 * (u - first)];
      ScanFrames(x + 2 * (u - first), envelope + (u - first), segmentEnd - u, channels, scan);
      if (shown) Write(static_cast<std::size_t>(k), scan.hi, scan.lo);
      u = segmentEnd;
    }
  }

 private:
  void Write(std::size_t k, float hiValue, float loValue) {
    const std::int16_t hi = GraphValue(hiValue);
    const std::int16_t lo = GraphValue(loValue);
    if (before_) {
      ctx_.measured.beforeMax[k] = hi;
      ctx_.measured.beforeMin[k] = lo;
    }
    ctx_.measured.afterMax[k] = hi;
    ctx_.measured.afterMin[k] = lo;
  }

  void ClearFrom(std::int64_t first) {
    for (auto k = static_cast<std::size_t>(std::max<std::int64_t>(first, 0)); k < kGraphBuckets; ++k) {
      Write(k, 0.0f, 0.0f);
    }
  }

  ConversionContext& ctx_;
  bool before_;
  std::int64_t step_;
};

// The samples W frames behind [from, to): a pointer into the store when
// they lie in the current window, otherwise a copy made from their own
// window (file-backed mode), after which the current block is mapped again.
// May shorten the block so that its lagging frames lie in one window.
int LaggingSamples(ConversionContext& ctx, std::int64_t from, std::int64_t& to, std::int64_t w,
                   std::vector<float>& copy, const float*& lagging) {
  const std::int64_t lagFrom = from - w;
  if (lagFrom >= ctx.store.CoveredStart()) {
    lagging = ctx.store.WorkingCopyAt(lagFrom);
    return kDone;
  }
  if (MapFrame(ctx, kAreas, lagFrom) != kDone) return kFailed;
  to = std::min(to, ctx.store.CoveredEnd() + w);
  const std::int64_t n = to - from;
  copy.resize(static_cast<std::size_t>(2 * n));
  const float* source = ctx.store.WorkingCopyAt(lagFrom);
  std::copy(source, source + 2 * n, copy.begin());
  lagging = copy.data();
  return MapFrame(ctx, kAreas, from);
}

// Blocks found to hold other than small whole numbers, so that the frames
// W back need no second look when the sliding sum reaches them.
class FractionalBlocks {
 public:
  void Add(std::int64_t first, std::int64_t end) { blocks_.emplace_back(first, end); }
  // Whether [first, end) avoids every recorded block; `first` only grows.
  bool NoneIn(std::int64_t first, std::int64_t end) {
    while (next_ < blocks_.size() && blocks_[next_].second <= first) ++next_;
    return next_ == blocks_.size() || blocks_[next_].first >= end;
  }

 private:
  std::vector<std::pair<std::int64_t, std::int64_t>> blocks_;
  std::size_t next_ = 0;
};

}  // namespace

std::int64_t MeasureWindowFrames(std::uint32_t sampleRate, std::int64_t frameCount) {
  const auto w = static_cast<std::int64_t>(sampleRate * 3.0);
  if (frameCount == 1) return 1;
  return w >= frameCount - 1 ? frameCount - 1 : w;
}

int MeasureLevel(int iteration, ConversionContext& ctx) {
  const std::int64_t frames = FrameCount(ctx);
  const int channels = ctx.store.channels;
  const std::int64_t w = MeasureWindowFrames(ctx.store.format.sampleRate, frames);
  SlidingSum sum;
  FrameScan scan;
  Buckets buckets(ctx, iteration, frames);
  std::vector<float> lagCopy;
  FractionalBlocks fractional;
  ctx.figures.measuredPeak = 0.0;

  ctx.store.InvalidateWindows();
  for (std::int64_t f = 0, end = 0; f < frames; f = end) {
    if (MapBlock(ctx, kAreas, f, frames, end) != kDone) return kFailed;
    // Frames before the window has filled subtract nothing.
    const std::int64_t filling = std::clamp(w - f, std::int64_t{0}, end - f);
    const float* lagging = nullptr;
    if (end - f > filling &&
        LaggingSamples(ctx, f + filling, end, w, lagCopy, lagging) != kDone) {
      return kFailed;
    }
    const float* x = ctx.store.WorkingCopyAt(f);
    const std::int64_t n = end - f;
    scan.whole = true;
    buckets.Scan(x, ctx.store.FrameEnvelopeAt(f), f, n, channels, scan);
    const bool whole = scan.whole;
    if (!whole) fractional.Add(f, end);
    const bool lagWhole = fractional.NoneIn(f + filling - w, end - w);
    SlideBlock(sum, x, nullptr, filling, channels, whole);
    SlideBlock(sum, x + 2 * filling, lagging, n - filling, channels, whole && lagWhole);
    ctx.figures.measuredPeak = scan.peak;
    ctx.ReportProgress(static_cast<double>(end - 1));
    if (ctx.CheckAbort()) return kFailed;
  }
  const double samples = static_cast<double>(frames) * channels;
  ctx.AddProgress(samples);
  ctx.figures.levelAmplitude =
      samples > 0.0 ? std::sqrt(sum.largest / (static_cast<double>(w) * channels)) : 0.0;
  EndPass(ctx, kAreas);
  return kDone;
}

}  // namespace tarvel
