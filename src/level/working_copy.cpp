#include "level/working_copy.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "level/pass_blocks.h"
#include "level/sweep.h"


namespace tarvel {
namespace {

constexpr AreaSelection kAreas{.workingCopy = true, .rawFrames = true};

// In memory the raw frames share the working copy's block (see the store),
// so the two are never addressed through pointers of both types at once:
// each piece goes through a buffer of its own, read before it is written.
constexpr std::int64_t kPieceFrames = 1024;

void ToFloats(const Kernels& kernels, const std::int16_t* raw, float* working, std::int64_t n, int channels) {
  std::int16_t piece[kPieceFrames * 2];
  for (std::int64_t i = 0; i < n; i += kPieceFrames) {
    const std::int64_t count = std::min(kPieceFrames, n - i);
    std::memcpy(piece, raw + channels * i, static_cast<std::size_t>(count * channels) * sizeof(std::int16_t));
    kernels.toFloats(piece, working + 2 * i, count, channels);
  }
}

void ToSamples(const Kernels& kernels, std::int16_t* raw, const float* working, std::int64_t n, int channels) {
  std::int16_t piece[kPieceFrames * 2];
  for (std::int64_t i = 0; i < n; i += kPieceFrames) {
    const std::int64_t count = std::min(kPieceFrames, n - i);
    kernels.toSamples(working + 2 * i, piece, count, channels);
    std::memcpy(raw + channels * i, piece, static_cast<std::size_t>(count * channels) * sizeof(std::int16_t));
  }
}

// Both channels per block: the result is the same as one sweep per channel.
// Any block on any thread, except that in memory the raw frames share the
// working copy's block: a block then waits until every earlier block whose
// samples it writes over has been converted. Within a block, frames go in
// order, each read before anything is written over it.
class ConvertStage final : public SweepStage {
 public:
  ConvertStage(ConversionContext& ctx, bool toFloats, const char* name)
      : SweepStage(Kind::Parallel, kAreas, name), ctx_(ctx), toFloats_(toFloats) {
    units = static_cast<double>(FrameCount(ctx)) * ctx.store.Channels();
  }

  void Prepare(int) override { rawOffset_ = ctx_.store.RawOffsetInWorkingCopy(); }

  ResultCode RunBlock(std::int64_t first, std::int64_t end, int) override {
    std::int16_t* raw = ctx_.store.RawFramesAt(first);
    float* working = ctx_.store.WorkingCopyAt(first);
    if (toFloats_) {
      ToFloats(*ctx_.kernels, raw, working, end - first, ctx_.store.Channels());
    } else {
      ToSamples(*ctx_.kernels, raw, working, end - first, ctx_.store.Channels());
    }
    return kDone;
  }

  std::int64_t NeedsOwn(std::int64_t first, std::int64_t end) const override {
    if (!rawOffset_) return 0;
    const auto raw = static_cast<std::int64_t>(*rawOffset_);
    const std::int64_t stride = 2 * ctx_.store.Channels();
    // Bytes below the end of what the block writes, and the frames of the
    // other kind that lie there.
    const std::int64_t written = toFloats_ ? 8 * end : raw + stride * end;
    const std::int64_t below = toFloats_ ? (written - raw + stride - 1) / stride : (written + 7) / 8;
    return std::clamp<std::int64_t>(below, 0, first);
  }

 private:
  ConversionContext& ctx_;
  const bool toFloats_;
  std::optional<std::uint64_t> rawOffset_;
};

}  // namespace

std::unique_ptr<SweepStage> MakeToWorkingStage(ConversionContext& ctx) {
  return std::make_unique<ConvertStage>(ctx, true, "to floats");
}

ResultCode ToWorkingCopy(ConversionContext& ctx) {
  const std::unique_ptr<SweepStage> stage = MakeToWorkingStage(ctx);
  Sweep sweep(ctx);
  sweep.Add(*stage);
  return sweep.Run();
}

ResultCode FromWorkingCopy(ConversionContext& ctx) {
  ctx.store.PlaceRawFramesAtFront();
  ConvertStage stage(ctx, false, "from floats");
  Sweep sweep(ctx);
  sweep.Add(stage);
  const ResultCode code = sweep.Run();
  if (code == kDone) ctx.store.MovePartialFrameToFront();
  return code;
}

}  // namespace tarvel
