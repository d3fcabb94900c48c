#pragma once
// How the passes reach the store: in blocks that lie inside one mapped
// window, so the inner loops run over plain pointers and the window check
// happens once per block (see level/sweep.h for how blocks are handed out).

#include <cstdint>

#include "level/conversion_context.h"

namespace tarvel {

inline constexpr std::int64_t kPassBlockFrames = 65536;

// Maps the selected areas for `frame` and sets `end` to the first frame past
// the block starting there: min(covered end, frame + kPassBlockFrames, limit).
// kFailed (outcome set by the store) when a window cannot be mapped.
ResultCode MapBlock(ConversionContext& ctx, AreaSelection areas, std::int64_t frame, std::int64_t limit,
             std::int64_t& end);

// Maps the selected areas for `frame` only.
ResultCode MapFrame(ConversionContext& ctx, AreaSelection areas, std::int64_t frame);

// The pass contract's last step: unmaps the selected views (file-backed mode).
void EndPass(ConversionContext& ctx, AreaSelection areas);

Frames FrameCount(const ConversionContext& ctx);

}  // namespace tarvel
