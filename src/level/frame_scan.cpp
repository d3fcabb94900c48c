#include "level/frame_scan.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvel {
namespace {

inline std::uint16_t EnvelopeValue(float magnitude) {
  if (magnitude >= 65535.0f) return 65535;
  return static_cast<std::uint16_t>(magnitude);
}

template <int C>
inline float FrameMagnitude(const float* frame) {
  float a = std::fabs(frame[0]);
  if constexpr (C == 2) a = std::max(a, std::fabs(frame[1]));
  return a;
}

#if defined(__SSE2__)
// Slot 0 (in `first`) and slot 1 (in `second`) of four frames.
inline void LoadFrames(const float* x, __m128& first, __m128& second) {
  const __m128 a = _mm_loadu_ps(x);
  const __m128 b = _mm_loadu_ps(x + 4);
  first = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
  second = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
}

inline float Largest(__m128 v) {
  v = _mm_max_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_max_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtss_f32(v);
}

inline float Smallest(__m128 v) {
  v = _mm_min_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_min_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtss_f32(v);
}

// Four frames per round; returns how many frames were done.
template <int C>
std::int64_t ScanFramesWide(const float* x, std::uint16_t* envelope, std::int64_t n, float& peak) {
  const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 ceiling = _mm_set1_ps(65535.0f);
  const __m128i half = _mm_set1_epi32(32768);
  const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
  __m128 top = _mm_set1_ps(peak);
  std::int64_t i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128 first, second;
    LoadFrames(x + 2 * i, first, second);
    __m128 m = _mm_and_ps(first, magnitudeMask);
    if constexpr (C == 2) m = _mm_max_ps(m, _mm_and_ps(second, magnitudeMask));
    top = _mm_max_ps(top, m);
    // 0..65535 as int32, shifted into the signed 16-bit range to pack.
    const __m128i whole = _mm_sub_epi32(_mm_cvttps_epi32(_mm_min_ps(m, ceiling)), half);
    const __m128i packed = _mm_xor_si128(_mm_packs_epi32(whole, whole), flip);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(envelope + i), packed);
  }
  peak = Largest(top);
  return i;
}

template <int C>
std::int64_t ExtremesWide(const float* x, std::int64_t n, float& hi, float& lo) {
  __m128 top = _mm_set1_ps(hi);
  __m128 bottom = _mm_set1_ps(lo);
  std::int64_t i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128 first, second;
    LoadFrames(x + 2 * i, first, second);
    top = _mm_max_ps(top, first);
    bottom = _mm_min_ps(bottom, first);
    if constexpr (C == 2) {
      top = _mm_max_ps(top, second);
      bottom = _mm_min_ps(bottom, second);
    }
  }
  hi = Largest(top);
  lo = Smallest(bottom);
  return i;
}
#else
template <int C>
std::int64_t ScanFramesWide(const float*, std::uint16_t*, std::int64_t, float&) {
  return 0;
}
template <int C>
std::int64_t ExtremesWide(const float*, std::int64_t, float&, float&) {
  return 0;
}
#endif

template <int C>
void Scan(const float* x, std::uint16_t* envelope, std::int64_t n, float& peak) {
  for (std::int64_t i = ScanFramesWide<C>(x, envelope, n, peak); i < n; ++i) {
    const float a = FrameMagnitude<C>(x + 2 * i);
    envelope[i] = EnvelopeValue(a);
    peak = std::max(peak, a);
  }
}

template <int C>
void Extremes(const float* x, std::int64_t n, float& hi, float& lo) {
  for (std::int64_t i = ExtremesWide<C>(x, n, hi, lo); i < n; ++i) {
    for (int c = 0; c < C; ++c) {
      hi = std::max(hi, x[2 * i + c]);
      lo = std::min(lo, x[2 * i + c]);
    }
  }
}

}  // namespace

void ScanFrames(const float* x, std::uint16_t* envelope, std::int64_t n, int channels, float& peak) {
  channels == 1 ? Scan<1>(x, envelope, n, peak) : Scan<2>(x, envelope, n, peak);
}

void Extremes(const float* x, std::int64_t n, int channels, float& hi, float& lo) {
  channels == 1 ? Extremes<1>(x, n, hi, lo) : Extremes<2>(x, n, hi, lo);
}

}  // namespace tarvel
