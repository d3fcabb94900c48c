#include "level/sliding_sum.h"

#include <cmath>
#include <limits>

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

void SlideDouble(SlidingSum& s, const float* cur, const float* lag, std::int64_t n, int channels) {
  if (lag == nullptr) {
    channels == 1 ? ChainDouble<1, false>(s, cur, lag, n) : ChainDouble<2, false>(s, cur, lag, n);
  } else {
    channels == 1 ? ChainDouble<1, true>(s, cur, lag, n) : ChainDouble<2, true>(s, cur, lag, n);
  }
}

// The whole number at or below M that a sum of the block must pass to
// raise M: the block's sums are whole numbers below 2^53 in magnitude, so
// one of them exceeds M exactly when it exceeds floor(M). A NaN M never
// changes (no comparison with it holds).
std::int64_t Threshold(double m) {
  constexpr double kBeyond = 4611686018427387904.0;  // 2^62, past every sum here
  if (!(m > -kBeyond)) return std::numeric_limits<std::int64_t>::min();
  if (m >= kBeyond) return static_cast<std::int64_t>(kBeyond);
  return static_cast<std::int64_t>(std::floor(m));
}

}  // namespace

void SlideBlock(const Kernels& kernels, SlidingSum& s, const float* current, const float* lagging, std::int64_t n,
                int channels, bool whole) {
  if (n <= 0) return;
  const bool exact =
      whole && n <= kMaxWholeBlock && s.sum == std::trunc(s.sum) && std::fabs(s.sum) <= kSumLimit;
  if (!exact) {
    SlideDouble(s, current, lagging, n, channels);
    return;
  }
  WholeSum w{static_cast<std::int64_t>(s.sum), Threshold(s.largest)};
  kernels.slideWhole(w, current, lagging, n, channels);
  s.sum = static_cast<double>(w.sum);
  const double largest = static_cast<double>(w.largest);
  if (s.largest < largest) s.largest = largest;
}

}  // namespace tarvel
