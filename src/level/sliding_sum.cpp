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
constexpr double kSumLimit = 2251799813685248.0;  // 2^51
constexpr std::int64_t kMaxWholeBlock = 65536;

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

#if defined(__SSE2__)
// Four consecutive samples in channel order, from `group` groups of four
// samples on, widened exactly: (s0, s1) and (s2, s3).
template <int C>
inline void LoadFour(const float* p, std::int64_t group, __m128d& low, __m128d& high) {
  __m128 v;
  if constexpr (C == 2) {
    v = _mm_loadu_ps(p + 4 * group);
  } else {
    v = _mm_shuffle_ps(_mm_loadu_ps(p + 8 * group), _mm_loadu_ps(p + 8 * group + 4), _MM_SHUFFLE(2, 0, 2, 0));
  }
  low = _mm_cvtps_pd(v);
  high = _mm_cvtps_pd(_mm_movehl_ps(v, v));
}

// ChainWhole four samples per round: the running sums inside a round are
// prefix sums of the round's steps added to r, all exact, so the chain
// itself advances by one addition per four samples.
template <int C, bool Lagging>
std::int64_t ChainWholeWide(SlidingSum& s, const float* cur, const float* lag, std::int64_t n) {
  const std::int64_t groups = n * C / 4;
  const __m128d zero = _mm_setzero_pd();
  __m128d r = _mm_set1_pd(s.sum);
  __m128d m = _mm_set1_pd(s.largest);
  for (std::int64_t g = 0; g < groups; ++g) {
    __m128d x0, x1;
    LoadFour<C>(cur, g, x0, x1);
    __m128d d0 = _mm_mul_pd(x0, x0);  // (d0, d1)
    __m128d d1 = _mm_mul_pd(x1, x1);  // (d2, d3)
    if constexpr (Lagging) {
      __m128d y0, y1;
      LoadFour<C>(lag, g, y0, y1);
      d0 = _mm_sub_pd(d0, _mm_mul_pd(y0, y0));
      d1 = _mm_sub_pd(d1, _mm_mul_pd(y1, y1));
    }
    const __m128d p0 = _mm_add_pd(d0, _mm_unpacklo_pd(zero, d0));  // (d0, d0 + d1)
    const __m128d q1 = _mm_add_pd(d1, _mm_unpacklo_pd(zero, d1));  // (d2, d2 + d3)
    const __m128d p1 = _mm_add_pd(q1, _mm_unpackhi_pd(p0, p0));    // (.. + d2, .. + d3)
    m = _mm_max_pd(m, _mm_max_pd(_mm_add_pd(r, p0), _mm_add_pd(r, p1)));
    r = _mm_add_pd(r, _mm_unpackhi_pd(p1, p1));
  }
  s.sum = _mm_cvtsd_f64(r);
  s.largest = std::max(_mm_cvtsd_f64(m), _mm_cvtsd_f64(_mm_unpackhi_pd(m, m)));
  return groups * 4 / C;
}
#else
template <int C, bool Lagging>
std::int64_t ChainWholeWide(SlidingSum&, const float*, const float*, std::int64_t) {
  return 0;
}
#endif

// Every value is exact here, so any grouping gives the sequential sums.
template <int C, bool Lagging>
void ChainWholeBlock(SlidingSum& s, const float* cur, const float* lag, std::int64_t n) {
  const std::int64_t done = ChainWholeWide<C, Lagging>(s, cur, lag, n);
  ChainWhole<C, Lagging>(s, cur + 2 * done, Lagging ? lag + 2 * done : lag, n - done);
}

template <int C, bool Lagging>
void Chain(SlidingSum& s, const float* cur, const float* lag, std::int64_t n, bool whole) {
  const bool exact =
      whole && n <= kMaxWholeBlock && s.sum == std::trunc(s.sum) && std::fabs(s.sum) <= kSumLimit;
  exact ? ChainWholeBlock<C, Lagging>(s, cur, lag, n) : ChainDouble<C, Lagging>(s, cur, lag, n);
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

}  // namespace tarvel
