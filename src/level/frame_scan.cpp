#include "level/frame_scan.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvel {
namespace {

// A NaN magnitude counts as the largest, as the four-frame path has it.
inline std::uint16_t EnvelopeValue(float magnitude) {
  if (!(magnitude < 65535.0f)) return 65535;
  return static_cast<std::uint16_t>(magnitude);
}

inline bool IsSmallWhole(float x) {
  if (!(x >= -kSmallWholeLimit && x <= kSmallWholeLimit)) return false;
  return static_cast<float>(static_cast<std::int32_t>(x)) == x;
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

// All ones in the lanes that do not hold a whole number (NaN included: it
// never equals itself converted back).
inline __m128i NotWhole(__m128 v) {
  return _mm_xor_si128(_mm_castps_si128(_mm_cmpeq_ps(_mm_cvtepi32_ps(_mm_cvttps_epi32(v)), v)),
                       _mm_set1_epi32(-1));
}

// Four frames per round; returns how many frames were done.
template <int C>
std::int64_t ScanWide(const float* x, std::uint16_t* envelope, std::int64_t n, FrameScan& s) {
  const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 ceiling = _mm_set1_ps(65535.0f);
  const __m128 wholeLimit = _mm_set1_ps(kSmallWholeLimit);
  const __m128i half = _mm_set1_epi32(32768);
  const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
  __m128 peak = _mm_set1_ps(s.peak);
  __m128 top = _mm_set1_ps(s.hi);
  __m128 bottom = _mm_set1_ps(s.lo);
  __m128i bad = _mm_setzero_si128();
  std::int64_t i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128 first, second;
    LoadFrames(x + 2 * i, first, second);
    __m128 m = _mm_and_ps(first, magnitudeMask);
    top = _mm_max_ps(top, first);
    bottom = _mm_min_ps(bottom, first);
    bad = _mm_or_si128(bad, NotWhole(first));
    if constexpr (C == 2) {
      m = _mm_max_ps(m, _mm_and_ps(second, magnitudeMask));
      top = _mm_max_ps(top, second);
      bottom = _mm_min_ps(bottom, second);
      bad = _mm_or_si128(bad, NotWhole(second));
    }
    peak = _mm_max_ps(peak, m);
    // A NaN slot is already counted by NotWhole, so m may drop it here.
    bad = _mm_or_si128(bad, _mm_castps_si128(_mm_cmpgt_ps(m, wholeLimit)));
    // 0..65535 as int32, shifted into the signed 16-bit range to pack.
    const __m128i value = _mm_sub_epi32(_mm_cvttps_epi32(_mm_min_ps(m, ceiling)), half);
    const __m128i packed = _mm_xor_si128(_mm_packs_epi32(value, value), flip);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(envelope + i), packed);
  }
  s.peak = Largest(peak);
  s.hi = Largest(top);
  s.lo = Smallest(bottom);
  s.whole = s.whole && _mm_movemask_epi8(bad) == 0;
  return i;
}
#else
template <int C>
std::int64_t ScanWide(const float*, std::uint16_t*, std::int64_t, FrameScan&) {
  return 0;
}
#endif

template <int C>
void Scan(const float* x, std::uint16_t* envelope, std::int64_t n, FrameScan& s) {
  for (std::int64_t i = ScanWide<C>(x, envelope, n, s); i < n; ++i) {
    float a = std::fabs(x[2 * i]);
    if constexpr (C == 2) a = std::max(a, std::fabs(x[2 * i + 1]));
    for (int c = 0; c < C; ++c) {
      const float v = x[2 * i + c];
      s.hi = std::max(s.hi, v);
      s.lo = std::min(s.lo, v);
      s.whole = s.whole && IsSmallWhole(v);
    }
    envelope[i] = EnvelopeValue(a);
    s.peak = std::max(s.peak, a);
  }
}

}  // namespace

void ScanFrames(const float* x, std::uint16_t* envelope, std::int64_t n, int channels, FrameScan& scan) {
  channels == 1 ? Scan<1>(x, envelope, n, scan) : Scan<2>(x, envelope, n, scan);
}

}  // namespace tarvel
