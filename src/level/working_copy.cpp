#include "level/working_copy.h"

#include <algorithm>
#include <cstring>

#include "level/pass_blocks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvel {
namespace {

constexpr AreaSelection kAreas{.workingCopy = true, .rawFrames = true};

template <int C>
void RawToWorking(const std::int16_t* raw, float* working, std::int64_t n) {
  std::int64_t i = 0;
#if defined(__SSE2__)
  if constexpr (C == 2) {
    // Four stereo frames: eight samples, sign-extended, converted exactly.
    for (; i + 4 <= n; i += 4) {
      const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + 2 * i));
      const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(s, s), 16);
      const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(s, s), 16);
      _mm_storeu_ps(working + 2 * i, _mm_cvtepi32_ps(low));
      _mm_storeu_ps(working + 2 * i + 4, _mm_cvtepi32_ps(high));
    }
  }
#endif
  for (; i < n; ++i) {
    for (int c = 0; c < C; ++c) working[2 * i + c] = static_cast<float>(raw[C * i + c]);
  }
}

template <int C>
void WorkingToRaw(const float* working, std::int16_t* raw, std::int64_t n) {
  std::int64_t i = 0;
#if defined(__SSE2__)
  if constexpr (C == 2) {
    // Clamped to ±32767 first, so truncation and packing cannot overflow;
    // a NaN lane becomes 0 as in SampleFromWorking.
    const __m128 top = _mm_set1_ps(32767.0f);
    const __m128 bottom = _mm_set1_ps(-32767.0f);
    for (; i + 4 <= n; i += 4) {
      __m128 a = _mm_loadu_ps(working + 2 * i);
      __m128 b = _mm_loadu_ps(working + 2 * i + 4);
      a = _mm_and_ps(_mm_cmpord_ps(a, a), _mm_max_ps(_mm_min_ps(a, top), bottom));
      b = _mm_and_ps(_mm_cmpord_ps(b, b), _mm_max_ps(_mm_min_ps(b, top), bottom));
      const __m128i packed = _mm_packs_epi32(_mm_cvttps_epi32(a), _mm_cvttps_epi32(b));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(raw + 2 * i), packed);
    }
  }
#endif
  for (; i < n; ++i) {
    for (int c = 0; c < C; ++c) raw[C * i + c] = SampleFromWorking(working[2 * i + c]);
  }
}

// In memory the raw frames share the working copy's block (see the store),
// so the two are never addressed through pointers of both types at once:
// each piece goes through a buffer of its own, read before it is written.
constexpr std::int64_t kPieceFrames = 1024;

template <int C>
void RawToWorkingPieces(const std::int16_t* raw, float* working, std::int64_t n) {
  std::int16_t piece[kPieceFrames * C];
  for (std::int64_t i = 0; i < n; i += kPieceFrames) {
    const std::int64_t count = std::min(kPieceFrames, n - i);
    std::memcpy(piece, raw + C * i, static_cast<std::size_t>(count) * C * sizeof(std::int16_t));
    RawToWorking<C>(piece, working + 2 * i, count);
  }
}

template <int C>
void WorkingToRawPieces(const float* working, std::int16_t* raw, std::int64_t n) {
  std::int16_t piece[kPieceFrames * C];
  for (std::int64_t i = 0; i < n; i += kPieceFrames) {
    const std::int64_t count = std::min(kPieceFrames, n - i);
    WorkingToRaw<C>(working + 2 * i, piece, count);
    std::memcpy(raw + C * i, piece, static_cast<std::size_t>(count) * C * sizeof(std::int16_t));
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
    channels == 1 ? RawToWorkingPieces<1>(raw, working, n) : RawToWorkingPieces<2>(raw, working, n);
  });
}

int FromWorkingCopy(ConversionContext& ctx) {
  ctx.store.PlaceRawFramesAtFront();
  const int code = Sweep(ctx, [](std::int16_t* raw, float* working, std::int64_t n, int channels) {
    channels == 1 ? WorkingToRawPieces<1>(working, raw, n) : WorkingToRawPieces<2>(working, raw, n);
  });
  if (code == kDone) ctx.store.MovePartialFrameToFront();
  return code;
}

}  // namespace tarvel
