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

}  // namespace tarvel
