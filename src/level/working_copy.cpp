#include "level/working_copy.h"

#include "level/pass_blocks.h"

namespace tarvel {
namespace {

constexpr AreaSelection kAreas{.workingCopy = true, .rawFrames = true};

template <int C>
void RawToWorking(const std::int16_t* raw, float* working, std::int64_t n) {
  for (std::int64_t i = 0; i < n; ++i) {
    for (int c = 0; c < C; ++c) working[2 * i + c] = static_cast<float>(raw[C * i + c]);
  }
}

template <int C>
void WorkingToRaw(const float* working, std::int16_t* raw, std::int64_t n) {
  for (std::int64_t i = 0; i < n; ++i) {
    for (int c = 0; c < C; ++c) raw[C * i + c] = SampleFromWorking(working[2 * i + c]);
  }
}

// Both channels per block: the result is the same as one sweep per channel,
// and the progress percent moves through the same range.
template <typename Convert>
int Sweep(ConversionContext& ctx, Convert convert) {
  const std::int64_t frames = FrameCount(ctx);
  const int channels = ctx.store.channels;
  ctx.store.InvalidateWindows();
  for (std::int64_t f = 0, end = 0; f < frames; f = end) {
    if (ctx.CheckAbort()) return kFailed;
    if (MapBlock(ctx, kAreas, f, frames, end) != kDone) return kFailed;
    convert(ctx.store.RawFramesAt(f), ctx.store.WorkingCopyAt(f), end - f, channels);
    ctx.ReportProgress(static_cast<double>(end - 1) * channels);
  }
  ctx.AddProgress(static_cast<double>(frames) * channels);
  EndPass(ctx, kAreas);
  return kDone;
}

}  // namespace

std::int16_t SampleFromWorking(float x) {
  if (x > 32767.0f) return 32767;
  if (x < -32767.0f) return -32767;
  if (x != x) return 0;
  return static_cast<std::int16_t>(x);
}

int ToWorkingCopy(ConversionContext& ctx) {
  return Sweep(ctx, [](std::int16_t* raw, float* working, std::int64_t n, int channels) {
    channels == 1 ? RawToWorking<1>(raw, working, n) : RawToWorking<2>(raw, working, n);
  });
}

int FromWorkingCopy(ConversionContext& ctx) {
  return Sweep(ctx, [](std::int16_t* raw, float* working, std::int64_t n, int channels) {
    channels == 1 ? WorkingToRaw<1>(working, raw, n) : WorkingToRaw<2>(working, raw, n);
  });
}

}  // namespace tarvel
