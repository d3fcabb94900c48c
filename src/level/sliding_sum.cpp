#include "level/sliding_sum.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvel {
namespace {

// With |x| ≤ 65536 a square is at most 2^32; a block of at most 65536
// stereo frames adds at most 2^17 of them, so from a start below 2^51 no
// partial sum reaches 2^53.
constexpr float kWholeLimit = 65536.0f;
constexpr double kSumLimit = 2251799813685248.0;  // 2^51
constexpr std::int64_t kMaxWholeBlock = 65536;

// Adding 2^23 rounds a value of at most 2^16 to a whole number.
inline bool IsWholeAndSmall(float x) {
  const float a = std::fabs(x);
  return (a <= kWholeLimit) & (((a + 8388608.0f) - 8388608.0f) == a);
}

template <int C>
bool AllWhole(const float* p, std::int64_t n) {
  bool whole = true;
  for (std::int64_t i = 0; i < n; ++i) {
    for (int c = 0; c < C; ++c) whole &= IsWholeAndSmall(p[2 * i + c]);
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

template <int C, bool Lagging>
void ChainWhole(SlidingSum& s, const float* cur, const float* lag, std::int64_t n) {
  std::int64_t r = static_cast<std::int64_t>(s.sum);
  std::int64_t m = std::numeric_limits<std::int64_t>::min();
  for (std::int64_t i = 0; i < n; ++i) {
    for (int c = 0; c < C; ++c) {
      const std::int64_t x = static_cast<std::int32_t>(cur[2 * i + c]);
      r += x * x;
      if constexpr (Lagging) {
        const std::int64_t y = static_cast<std::int32_t>(lag[2 * i + c]);
        r -= y * y;
      }
      m = std::max(m, r);
    }
  }
  s.sum = static_cast<double>(r);
  if (n > 0 && s.largest < static_cast<double>(m)) s.largest = static_cast<double>(m);
}

template <int C>
void Slide(SlidingSum& s, const float* cur, const float* lag, std::int64_t n) {
  const bool exact = n <= kMaxWholeBlock && s.sum == std::trunc(s.sum) &&
                     std::fabs(s.sum) <= kSumLimit && AllWhole<C>(cur, n) &&
                     (lag == nullptr || AllWhole<C>(lag, n));
  if (lag == nullptr) {
    exact ? ChainWhole<C, false>(s, cur, lag, n) : ChainDouble<C, false>(s, cur, lag, n);
  } else {
    exact ? ChainWhole<C, true>(s, cur, lag, n) : ChainDouble<C, true>(s, cur, lag, n);
  }
}

}  // namespace

void SlideBlock(SlidingSum& s, const float* current, const float* lagging, std::int64_t n,
                int channels) {
  if (channels == 1) {
    Slide<1>(s, current, lagging, n);
  } else {
    Slide<2>(s, current, lagging, n);
  }
}

}  // namespace tarvel
