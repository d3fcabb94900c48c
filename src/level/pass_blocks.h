#pragma once
// How every pass walks the store: in blocks of at most 65536 frames that lie
// inside one mapped window, so the inner loops run over plain pointers and
// the window check, progress and abort polling happen once per block.

#include <cstdint>

#include "level/conversion_context.h"

namespace tarvel {

inline constexpr std::int64_t kPassBlockFrames = 65536;

struct AreaSelection {
  bool workingCopy = false;
  bool frameEnvelope = false;
  bool scratchEnvelope = false;
  bool rawFrames = false;
};

// Maps the selected areas for `frame` and sets `end` to the first frame past
// the block starting there: min(covered end, frame + kPassBlockFrames, limit).
// kFailed (status text set by the store) when a window cannot be mapped.
int MapBlock(ConversionContext& ctx, AreaSelection areas, std::int64_t frame, std::int64_t limit,
             std::int64_t& end);

// Maps the selected areas for `frame` only.
int MapFrame(ConversionContext& ctx, AreaSelection areas, std::int64_t frame);

// The pass contract's last step: unmaps the selected views (file-backed mode).
void EndPass(ConversionContext& ctx, AreaSelection areas);

std::int64_t FrameCount(const ConversionContext& ctx);

// The whole sweep of a pass that works block by block from the first frame
// to the last: `block(first, end)` runs on each mapped block; a window
// failure or the abort flag ends the sweep with kFailed. Progress is counted
// in samples, and the pass contract's last step is taken at the end.
template <typename Block>
int SweepBlocks(ConversionContext& ctx, AreaSelection areas, Block&& block) {
  const std::int64_t frames = FrameCount(ctx);
  const int channels = ctx.store.channels;
  ctx.store.InvalidateWindows();
  for (std::int64_t f = 0; f < frames;) {
    std::int64_t end = 0;
    if (MapBlock(ctx, areas, f, frames, end) != kDone) return kFailed;
    if (ctx.CheckAbort()) return kFailed;
    block(f, end);
    ctx.ReportProgress(static_cast<double>(end) * channels);
    f = end;
  }
  ctx.AddProgress(static_cast<double>(frames) * channels);
  EndPass(ctx, areas);
  return kDone;
}

}  // namespace tarvel
