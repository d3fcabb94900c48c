#include "level/sliding_sum.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvel {
namespace {

// With |x| ≤ 65536 a square is at most 2^32; a block of at most 65536
// stereo frames adds at most 2^17 of them, so from a start below 2^51 no
// partial sum reaches 2^53 and every sum of whole numbers is exact.
constexpr float kWholeLimit = 65536.0f;
constexpr double kSumLimit = 2251799813685248.0;  // 2^51
constexpr std::int64_t kMaxWholeBlock = 65536;

inline bool IsSmallWhole(float x) {
  if (!(x >= -kWholeLimit && x <= kWholeLimit)) return false;
  return static_cast<float>(static_cast<std::int32_t>(x)) == x;
}

// A separate sweep, four slots at a time, off the chain.
template <int C>
bool AllSmallWhole(const float* p, std::int64_t n) {
  std::int64_t i = 0;
#if defined(__SSE2__)
  // Four slots at a time; a mono file's second slots are masked out.
  const __m128i used = C == 2 ? _mm_set1_epi32(-1) : _mm_set_epi32(0, -1, 0, -1);
  const __m128i top = _mm_set1_epi32(static_cast<int>(kWholeLimit));
  const __m128i bottom = _mm_set1_epi32(-static_cast<int>(kWholeLimit));
  __m128i bad = _mm_setzero_si128();
  for (; i + 2 <= n; i += 2) {
    const __m128 x = _mm_loadu_ps(p + 2 * i);
    const __m128i whole = _mm_cvttps_epi32(x);  // out of range or NaN: INT_MIN
    const __m128i same = _mm_castps_si128(_mm_cmpeq_ps(_mm_cvtepi32_ps(whole), x));
    const __m128i outside = _mm_or_si128(_mm_cmpgt_epi32(whole, top), _mm_cmplt_epi32(whole, bottom));
    bad = _mm_or_si128(bad, _mm_and_si128(used, _mm_or_si128(_mm_andnot_si128(same, used), outside)));
  }
  if (_mm_movemask_epi8(bad) != 0) return false;
#endif
  bool whole = true;
  for (; i < n; ++i) {
    for (int c = 0; c < C; ++c) whole = whole && IsSmallWhole(p[2 * i + c]);
  }
  return whole;
}

template <int C, bool Lagging>
void ChainDouble(SlidingSum& s, const float* cur, const float* lag, std::int64_t n) {
  double r = s.sum;
  double m = s.largest;
  for (std::int64_t i = 0; i < n; ++i) {
    for (int c = 0; c < C; ++c) {
      const double x = cur[2 * i + c];
      r += x * x;
      if constexpr (Lagging) {
        const double y = lag[2 * i + c];
        r -= y * y;
      }
      if (m < r) m = r;
    }
  }
  s.sum = r;
  s.largest = m;
}

// x² − y² of one slot; exact for small whole numbers.
template <bool Lagging>
inline double Step(const float* cur, const float* lag, std::int64_t k) {
  const double x = cur[k];
  if constexpr (Lagging) {
    const double y = lag[k];
    return x * x - y * y;
  } else {
    return x * x;
  }
}

// The same chain where every value is exact: then sums may be grouped
// freely, so the chain advances two samples per addition and the largest
// value is taken over both intermediate sums.
template <int C, bool Lagging>
void ChainWhole(SlidingSum& s, const float* cur, const float* lag, std::int64_t n) {
  double r = s.sum;
  double m = s.largest;
  // Slot index of the k-th sample in channel order.
  const auto slot = [](std::int64_t k) { return C == 2 ? k : 2 * k; };
  const std::int64_t samples = n * C;
  std::int64_t k = 0;
  for (; k + 2 <= samples; k += 2) {
    const double d0 = Step<Lagging>(cur, lag, slot(k));
    const double d1 = Step<Lagging>(cur, lag, slot(k + 1));
    const double first = r + d0;
    r += d0 + d1;
    const double larger = first < r ? r : first;
    if (m < larger) m = larger;
  }
  if (k < samples) {
    r += Step<Lagging>(cur, lag, slot(k));
    if (m < r) m = r;
  }
  s.sum = r;
  s.largest = m;
}

template <int C, bool Lagging>
void Chain(SlidingSum& s, const float* cur, const float* lag, std::int64_t n, bool whole) {
  const bool exact =
      whole && n <= kMaxWholeBlock && s.sum == std::trunc(s.sum) && std::fabs(s.sum) <= kSumLimit;
  exact ? ChainWhole<C, Lagging>(s, cur, lag, n) : ChainDouble<C, Lagging>(s, cur, lag, n);
}

template <int C>
void Slide(SlidingSum& s, const float* cur, const float* lag, std::int64_t n, bool whole) {
  if (lag == nullptr) {
    Chain<C, false>(s, cur, lag, n, whole);
  } else {
    Chain<C, true>(s, cur, lag, n, whole);
  }
}

}  // namespace

void SlideBlock(SlidingSum& s, const float* current, const float* lagging, std::int64_t n,
                int channels, bool whole) {
  if (channels == 1) {
    Slide<1>(s, current, lagging, n, whole);
  } else {
    Slide<2>(s, current, lagging, n, whole);
  }
}

bool WholeSamples(const float* x, std::int64_t n, int channels) {
  return channels == 1 ? AllSmallWhole<1>(x, n) : AllSmallWhole<2>(x, n);
}

}  // namespace tarvel
