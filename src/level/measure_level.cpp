#include "level/measure_level.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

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

// The extremes of the part of one graph bucket that lies in a block.
struct BucketPart {
  std::int64_t bucket = -1;
  float hi = 0.0f;
  float lo = 0.0f;
};

// What the scan of one block leaves for the rest of the measurement. A
// bucket wholly inside the block is written at once; one that spans blocks
// is merged after the sweep: its extremes are maxima and minima, which any
// order gives alike.
struct BlockScan {
  float peak = 0.0f;
  bool whole = true;  // every used slot a small whole number (see FrameScan)
  std::array<BucketPart, 2> parts;  // the first and the last bucket, when cut
};

// The graph buckets of one measurement.
class Buckets {
 public:
  Buckets(ConversionContext& ctx, int iteration, std::int64_t frameCount)
      : ctx_(ctx), before_(iteration == 0), step_(ctx.bucketStep > 0 ? ctx.bucketStep : 1) {
    // Files of fewer than 4096 frames fill one bucket per frame; the rest
    // would otherwise show another file's waveform.
    if (frameCount < kGraphBuckets) ClearFrom(frameCount);
  }

  // Scans frames [first, end), the block at x, one bucket at a time.
  void Scan(const Kernels& kernels, const float* x, std::uint16_t* envelope, std::int64_t first, std::int64_t end,
            int channels, BlockScan& block) {
    FrameScan scan;
    std::size_t parts = 0;
    for (std::int64_t u = first; u < end;) {
      const std::int64_t k = u / step_;
      const bool shown = k < kGraphBuckets;
      const std::int64_t segmentEnd = shown ? std::min(end, (k + 1) * step_) : end;
      scan.hi = scan.lo = x[2 * (u - first)];
      kernels.scanFrames(x + 2 * (u - first), envelope + (u - first), segmentEnd - u, channels, scan);
      if (shown && k * step_ >= first && (k + 1) * step_ <= end) {
        Write(static_cast<std::size_t>(k), scan.hi, scan.lo);
      } else if (shown) {
        block.parts[std::min<std::size_t>(parts++, 1)] = {k, scan.hi, scan.lo};
      }
      u = segmentEnd;
    }
    block.peak = scan.peak;
    block.whole = scan.whole;
  }

  // Writes the buckets that span blocks, from every block's parts.
  void Merge(const std::vector<BlockScan>& blocks) {
    BucketPart open;
    for (const BlockScan& block : blocks) {
      for (const BucketPart& part : block.parts) {
        if (part.bucket < 0) continue;
        if (part.bucket != open.bucket) {
          if (open.bucket >= 0) Write(static_cast<std::size_t>(open.bucket), open.hi, open.lo);
          open = part;
        } else {
          open.hi = std::max(open.hi, part.hi);
          open.lo = std::min(open.lo, part.lo);
        }
      }
    }
    if (open.bucket >= 0) Write(static_cast<std::size_t>(open.bucket), open.hi, open.lo);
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

std::size_t BlockOf(std::int64_t frame) { return static_cast<std::size_t>(frame / kSweepBlockFrames); }

// Frame envelope, peak and graph buckets, block by block in any order.
class ScanStage final : public SweepStage {
 public:
  ScanStage(ConversionContext& ctx, int iteration, std::vector<BlockScan>& blocks)
      : SweepStage(Kind::Parallel, kAreas, "measure: scan"), ctx_(ctx), buckets_(ctx, iteration, FrameCount(ctx)), blocks_(blocks) {}

  ResultCode RunBlock(std::int64_t first, std::int64_t end, int) override {
    BlockScan& block = blocks_[BlockOf(first)];
    buckets_.Scan(*ctx_.kernels, ctx_.store.WorkingCopyAt(first), ctx_.store.FrameEnvelopeAt(first), first, end,
                  ctx_.store.Channels(), block);
    return kDone;
  }

  ResultCode Finish() override {
    float peak = 0.0f;
    for (const BlockScan& block : blocks_) peak = std::max(peak, block.peak);
    ctx_.figures.measuredPeak = peak;
    buckets_.Merge(blocks_);
    return kDone;
  }

 private:
  ConversionContext& ctx_;
  Buckets buckets_;
  std::vector<BlockScan>& blocks_;
};

// The samples W frames behind [from, to): a pointer into the store when
// they lie in the current window, otherwise a copy made from their own
// window (file-backed mode), after which the current block is mapped again.
// May shorten the block so that its lagging frames lie in one window.
ResultCode LaggingSamples(ConversionContext& ctx, std::int64_t from, std::int64_t& to, std::int64_t w,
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

// The sliding sum, in frame order, a block behind the scan.
class SumStage final : public SweepStage {
 public:
  SumStage(ConversionContext& ctx, const std::vector<BlockScan>& blocks)
      : SweepStage(Kind::Serial, kAreas, "measure: sliding sum"),
        ctx_(ctx),
        blocks_(blocks),
        frames_(FrameCount(ctx)),
        w_(MeasureWindowFrames(ctx.store.Format().sampleRate, frames_)) {
    units = static_cast<double>(frames_) * ctx.store.Channels();
  }

  ResultCode Advance(std::int64_t ready, std::int64_t limit) override {
    const std::int64_t stop = std::min(ready, limit);
    while (position_ < stop) {
      const std::int64_t blockEnd = std::min(frames_, (position_ / kSweepBlockFrames + 1) * kSweepBlockFrames);
      if (blockEnd > ready) break;
      std::int64_t end = 0;
      if (MapBlock(ctx_, kAreas, position_, blockEnd, end) != kDone) return kFailed;
      if (SlidePart(position_, end) != kDone) return kFailed;
    }
    return kDone;
  }

  std::int64_t Reached() const override { return position_; }

  ResultCode Finish() override {
    const double samples = static_cast<double>(frames_) * ctx_.store.Channels();
    ctx_.figures.levelAmplitude =
        samples > 0.0 ? std::sqrt(sum_.largest / (static_cast<double>(w_) * ctx_.store.Channels())) : 0.0;
    return kDone;
  }

 private:
  // Frames [f, end) of one block, or fewer when their lagging frames lie in
  // two windows; moves the position past what it did.
  ResultCode SlidePart(std::int64_t f, std::int64_t end) {
    // Frames before the window has filled subtract nothing.
    const std::int64_t filling = std::clamp(w_ - f, std::int64_t{0}, end - f);
    const float* lagging = nullptr;
    if (end - f > filling && LaggingSamples(ctx_, f + filling, end, w_, lagCopy_, lagging) != kDone) {
      return kFailed;
    }
    const int channels = ctx_.store.Channels();
    const float* x = ctx_.store.WorkingCopyAt(f);
    const bool whole = blocks_[BlockOf(f)].whole;
    const bool lagWhole = end - f == filling || AllWhole(f + filling - w_, end - w_);
    SlideBlock(*ctx_.kernels, sum_, x, nullptr, filling, channels, whole);
    SlideBlock(*ctx_.kernels, sum_, x + 2 * filling, lagging, end - f - filling, channels, whole && lagWhole);
    position_ = end;
    return kDone;
  }

  // Whether every block that frames [from, to) touch holds small whole numbers.
  bool AllWhole(std::int64_t from, std::int64_t to) const {
    for (std::size_t b = BlockOf(from); b <= BlockOf(to - 1); ++b) {
      if (!blocks_[b].whole) return false;
    }
    return true;
  }

  ConversionContext& ctx_;
  const std::vector<BlockScan>& blocks_;
  const std::int64_t frames_;
  const std::int64_t w_;
  SlidingSum sum_;
  std::int64_t position_ = 0;
  std::vector<float> lagCopy_;
};

}  // namespace

struct Measurement::Stages {
  Stages(ConversionContext& ctx, int iteration)
      : blocks(static_cast<std::size_t>((FrameCount(ctx) + kSweepBlockFrames - 1) / kSweepBlockFrames)),
        scan(ctx, iteration, blocks),
        sum(ctx, blocks) {}
  std::vector<BlockScan> blocks;
  ScanStage scan;
  SumStage sum;
};

Measurement::Measurement(ConversionContext& ctx, int iteration) : stages_(std::make_unique<Stages>(ctx, iteration)) {
  ctx.figures.measuredPeak = 0.0;
}

Measurement::~Measurement() = default;

void Measurement::AddTo(Sweep& sweep, SweepStage* input) {
  sweep.Add(stages_->scan, input);
  sweep.Add(stages_->sum, &stages_->scan);
}

SweepStage& Measurement::Scan() { return stages_->scan; }
SweepStage& Measurement::Sum() { return stages_->sum; }

std::int64_t MeasureWindowFrames(std::uint32_t sampleRate, std::int64_t frameCount) {
  const auto w = static_cast<std::int64_t>(sampleRate * 3.0);
  if (frameCount == 1) return 1;
  return w >= frameCount - 1 ? frameCount - 1 : w;
}

ResultCode MeasureLevel(int iteration, ConversionContext& ctx) {
  Measurement measurement(ctx, iteration);
  Sweep sweep(ctx);
  measurement.AddTo(sweep, nullptr);
  return sweep.Run();
}

}  // namespace tarvel
