#include "level/pass_blocks.h"

#include <algorithm>

namespace tarvel {

ResultCode MapFrame(ConversionContext& ctx, AreaSelection areas, std::int64_t frame) {
  return ctx.store.MapStoreWindows(areas.workingCopy, areas.frameEnvelope, areas.scratchEnvelope,
                                   areas.rawFrames, frame, ctx.state);
}

ResultCode MapBlock(ConversionContext& ctx, AreaSelection areas, std::int64_t frame, std::int64_t limit,
             std::int64_t& end) {
  if (MapFrame(ctx, areas, frame) != kDone) return kFailed;
  end = std::min({ctx.store.CoveredEnd(), frame + kPassBlockFrames, limit});
  return kDone;
}

void EndPass(ConversionContext& ctx, AreaSelection areas) {
  ctx.store.UnmapWindows(areas.workingCopy, areas.frameEnvelope, areas.scratchEnvelope,
                         areas.rawFrames);
}

std::int64_t FrameCount(const ConversionContext& ctx) {
  return static_cast<std::int64_t>(ctx.store.frameCount);
}

}  // namespace tarvel
