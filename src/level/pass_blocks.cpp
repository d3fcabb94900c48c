/*
 * Maps store windows for the passes and sizes blocks to fit them.
 */
#include "level/pass_blocks.h"

#include <algorithm>

namespace tarvel {

ResultCode MapFrame(ConversionContext& ctx, AreaSelection areas, std::int64_t frame) {
  return ctx.store.MapStoreWindows(areas, frame, ctx.state);
}

ResultCode MapBlock(ConversionContext& ctx, AreaSelection areas, std::int64_t frame, std::int64_t limit,
             std::int64_t& end) {
  // Has to precede CoveredEnd, which depends on the window mapped.
  if (MapFrame(ctx, areas, frame) != kDone) return kFailed;
  // From frame 100000 with limit 131072 the block ends at 131072, or sooner where the window does.
  end = std::min({ctx.store.CoveredEnd(), frame + kPassBlockFrames, limit});
  return kDone;
}

void EndPass(ConversionContext& ctx, AreaSelection areas) {
  ctx.store.UnmapWindows(areas);
}

Frames FrameCount(const ConversionContext& ctx) { return ctx.store.FrameCount(); }

}  // namespace tarvel
