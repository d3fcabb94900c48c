#pragma once
// Small helpers the signal passes share: writing a computed value back into
// the working copy, and reaching single samples of one channel around a
// position (the repair's run detection and slopes) with the window check of
// the store's pass contract done only when the frame leaves the view.

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dsp/double_pair.h"
#include "level/conversion_context.h"
#include "level/pass_blocks.h"
#include "simd/sample_rules.h"

namespace tarvel {

// TruncToSampleRange of both lanes at once, bit for bit the same.
inline DoublePair TruncToSampleRange(DoublePair y) {
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
  // min and max pick the bound exactly as the comparisons above do; a NaN
  // lane is masked to 0 afterwards. The clamped value fits an int32, and
  // its sign goes back on the truncated whole (−0.5 gives −0).
  const __m128d v = reinterpret_cast<__m128d>(y);
  const __m128d top = _mm_set1_pd(kSampleFullScale);
  __m128d c = _mm_max_pd(_mm_min_pd(v, top), _mm_sub_pd(_mm_setzero_pd(), top));
  c = _mm_and_pd(c, _mm_cmpord_pd(v, v));
  const __m128d whole = _mm_cvtepi32_pd(_mm_cvttpd_epi32(c));
  const __m128d sign = _mm_and_pd(c, _mm_set1_pd(-0.0));
  return reinterpret_cast<DoublePair>(_mm_or_pd(whole, sign));
#elif defined(__GNUC__) || defined(__clang__)
  using Mask = long long __attribute__((vector_size(16)));
  using IntPair = int __attribute__((vector_size(8)));
  DoublePair c = y > kSampleFullScale ? DoublePair{} + kSampleFullScale : y;
  c = y < -kSampleFullScale ? DoublePair{} - kSampleFullScale : c;
  c = y != y ? DoublePair{} : c;
  const DoublePair whole = __builtin_convertvector(__builtin_convertvector(c, IntPair), DoublePair);
  const Mask sign = Mask{} + static_cast<long long>(0x8000000000000000ull);
  const Mask bits = (reinterpret_cast<Mask>(whole) & ~sign) | (reinterpret_cast<Mask>(c) & sign);
  return reinterpret_cast<DoublePair>(bits);
#else
  return DoublePair{TruncToSampleRange(y[0]), TruncToSampleRange(y[1])};
#endif
}

// y clamped to ±32767, fraction kept.
inline float ClampToSampleRange(double y) {
  if (y > kSampleFullScale) return 32767.0f;
  if (y < -kSampleFullScale) return -32767.0f;
  if (y != y) return 0.0f;
  return static_cast<float>(y);
}

// One channel of the working copy, addressed by frame. Ensure(f) maps the
// window holding f when the cached view does not; the pointer it leaves is
// valid until the next Ensure that remaps.
class ChannelView {
 public:
  ChannelView(ConversionContext& ctx, int channel) : ctx_(ctx), channel_(channel) {}

  ResultCode Ensure(std::int64_t frame) {
    if (frame >= start_ && frame < end_) return kDone;
    return Remap(frame);
  }
  float& operator[](std::int64_t frame) { return frames_[2 * (frame - start_) + channel_]; }
  // The frame's first slot (not the channel's): wide reads start there.
  const float* Frame(std::int64_t frame) const { return frames_ + 2 * (frame - start_); }
  // First frame past the current view.
  std::int64_t End() const { return end_; }
  // Forgets the view, as InvalidateWindows does for the store.
  void Reset() { start_ = end_ = -1; }

 private:
  ResultCode Remap(std::int64_t frame) {
    if (MapFrame(ctx_, AreaSelection{.workingCopy = true}, frame) != kDone) {
      Reset();
      return kFailed;
    }
    if (ctx_.store.Mode() == StoreMode::InMemory) {
      start_ = 0;
      end_ = FrameCount(ctx_);
    } else {
      start_ = ctx_.store.CoveredStart();
      end_ = ctx_.store.CoveredEnd();
    }
    frames_ = ctx_.store.WorkingCopyAt(start_);
    return kDone;
  }

  ConversionContext& ctx_;
  int channel_;
  std::int64_t start_ = -1;
  std::int64_t end_ = -1;
  float* frames_ = nullptr;
};

}  // namespace tarvel
