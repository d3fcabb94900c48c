#include "level/working_copy.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "level/pass_blocks.h"
#include "level/sweep.h"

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

// Both channels per block: the result is the same as one sweep per channel.
// Any block on any thread, except that in memory the raw frames share the
// working copy's block: a block then waits until every earlier block whose
// samples it writes over has been converted. Within a block, frames go in
// order, each read before anything is written over it.
class ConvertStage final : public SweepStage {
 public:
  using Convert = void (*)(std::int16_t* raw, float* working, std::int64_t n, int channels);

  ConvertStage(ConversionContext& ctx, Convert convert, bool toFloats, const char* name)
      : SweepStage(Kind::Parallel, kAreas, name), ctx_(ctx), convert_(convert), toFloats_(toFloats) {
    units = static_cast<double>(FrameCount(ctx)) * ctx.store.channels;
  }

  void Prepare(int) override { rawOffset_ = ctx_.store.RawOffsetInWorkingCopy(); }

  int RunBlock(std::int64_t first, std::int64_t end, int) override {
    convert_(ctx_.store.RawFramesAt(first), ctx_.store.WorkingCopyAt(first), end - first, ctx_.store.channels);
    return kDone;
  }

  std::int64_t NeedsOwn(std::int64_t first, std::int64_t end) const override {
    if (!rawOffset_) return 0;
    const auto raw = static_cast<std::int64_t>(*rawOffset_);
    const std::int64_t stride = 2 * ctx_.store.channels;
    // Bytes below the end of what the block writes, and the frames of the
    // other kind that lie there.
    const std::int64_t written = toFloats_ ? 8 * end : raw + stride * end;
    const std::int64_t below = toFloats_ ? (written - raw + stride - 1) / stride : (written + 7) / 8;
    return std::clamp<std::int64_t>(below, 0, first);
  }

 private:
  ConversionContext& ctx_;
  Convert convert_;
  const bool toFloats_;
  std::optional<std::uint64_t> rawOffset_;
};

void ToFloats(std::int16_t* raw, float* working, std::int64_t n, int channels) {
  channels == 1 ? RawToWorkingPieces<1>(raw, working, n) : RawToWorkingPieces<2>(raw, working, n);
}

void ToSamples(std::int16_t* raw, float* working, std::int64_t n, int channels) {
  channels == 1 ? WorkingToRawPieces<1>(working, raw, n) : WorkingToRawPieces<2>(working, raw, n);
}

}  // namespace

std::int16_t SampleFromWorking(float x) {
  if (x > 32767.0f) return 32767;
  if (x < -32767.0f) return -32767;
  if (x != x) return 0;
  return static_cast<std::int16_t>(x);
}

std::unique_ptr<SweepStage> MakeToWorkingStage(ConversionContext& ctx) {
  return std::make_unique<ConvertStage>(ctx, ToFloats, true, "to floats");
}

int ToWorkingCopy(ConversionContext& ctx) {
  const std::unique_ptr<SweepStage> stage = MakeToWorkingStage(ctx);
  Sweep sweep(ctx);
  sweep.Add(*stage);
  return sweep.Run();
}

int FromWorkingCopy(ConversionContext& ctx) {
  ctx.store.PlaceRawFramesAtFront();
  ConvertStage stage(ctx, ToSamples, false, "from floats");
  Sweep sweep(ctx);
  sweep.Add(stage);
  const int code = sweep.Run();
  if (code == kDone) ctx.store.MovePartialFrameToFront();
  return code;
}

}  // namespace tarvel
