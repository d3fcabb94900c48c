#include "level/envelope_ramps.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvel {
namespace {

inline double RampValue(double h, double slope, std::int64_t d) { return h - slope * static_cast<double>(d); }

// Then every ramp value h − slope·d is a whole number, exact as a double.
inline bool IsWholeSlope(double slope) { return slope >= 1.0 && slope <= 65535.0 && slope == std::trunc(slope); }

#if defined(__SSE2__)
// Frames a and a + 1 against the ramp h − slope·distance (distance of each
// frame in `distance`, lower frame first): when `source` lies below it at
// both, writes both truncated ramp values into `target` and returns true.
// The same double operations as one frame at a time, two lanes wide.
inline bool RampPair(const std::uint16_t* source, std::uint16_t* target, __m128d distance, __m128d h,
                     __m128d slope) {
  std::uint32_t pair;
  std::memcpy(&pair, source, sizeof pair);
  const __m128d current = _mm_cvtepi32_pd(_mm_unpacklo_epi16(_mm_cvtsi32_si128(static_cast<int>(pair)),
                                                            _mm_setzero_si128()));
  const __m128d v = _mm_sub_pd(h, _mm_mul_pd(slope, distance));
  if (_mm_movemask_pd(_mm_cmplt_pd(current, v)) != 3) return false;
  // 0 < v ≤ 65535: the low halves of the two truncated values.
  const __m128i whole = _mm_shufflelo_epi16(_mm_cvttpd_epi32(v), _MM_SHUFFLE(3, 1, 2, 0));
  const auto out = static_cast<std::uint32_t>(_mm_cvtsi128_si32(whole));
  std::memcpy(target, &out, sizeof out);
  return true;
}

// Per 16-bit lane of the eight values at p: all ones where the value lies
// below the ramp values a (first four lanes) and b (last four), as int32.
inline __m128i BelowEight(const std::uint16_t* p, __m128i a, __m128i b) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i low = _mm_unpacklo_epi16(x, _mm_setzero_si128());
  const __m128i high = _mm_unpackhi_epi16(x, _mm_setzero_si128());
  return _mm_packs_epi32(_mm_cmpgt_epi32(a, low), _mm_cmpgt_epi32(b, high));
}

// Stores the ramp values (1..65535) of the lanes selected in `lanes` over
// the eight values at p; the other lanes get their own values back.
inline void StoreEight(std::uint16_t* p, __m128i a, __m128i b, __m128i lanes) {
  const __m128i half = _mm_set1_epi32(32768);
  const __m128i packed = _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(a, half), _mm_sub_epi32(b, half)),
                                       _mm_set1_epi16(static_cast<short>(0x8000)));
  const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                   _mm_or_si128(_mm_and_si128(lanes, packed), _mm_andnot_si128(lanes, old)));
}

// Lanes below `count` (0..8) of eight 16-bit lanes, as all ones.
inline __m128i FirstLanes(int count) {
  const __m128i index = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
  return _mm_cmplt_epi16(index, _mm_set1_epi16(static_cast<short>(count)));
}

// The forward ramp from frame k on (value v at k, falling by `slope` a
// frame) over up to `count` frames of e/t, which address frame k. Whole
// rounds only: what is left of `count` is the caller's.
Raised ForwardByEights(const std::uint16_t* e, std::uint16_t* t, std::int64_t count, std::int64_t v,
                            std::int64_t slope) {
  const auto s = static_cast<int>(slope);
  const __m128i fall = _mm_setr_epi32(0, -s, -2 * s, -3 * s);
  Raised r;
  // While v > 0 no lane drops below −7·65535, far inside int32.
  for (; r.frames + 8 <= count && v > 0; r.frames += 8, v -= 8 * slope) {
    const __m128i a = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(v)), fall);
    const __m128i b = _mm_sub_epi32(a, _mm_set1_epi32(4 * s));
    const unsigned below = static_cast<unsigned>(_mm_movemask_epi8(BelowEight(e + r.frames, a, b)));
    if (below != 0xFFFF) {
      // The ramp ends at the lowest frame not below it.
      const int raised = std::countr_one(below) / 2;
      StoreEight(t + r.frames, a, b, FirstLanes(raised));
      r.frames += raised;
      r.stopped = true;
      return r;
    }
    StoreEight(t + r.frames, a, b, _mm_set1_epi32(-1));
  }
  return r;
}

// The backward ramp from frame j down (value v at j, falling by `slope` a
// frame) over up to `count` frames; t addresses frame j.
Raised BackwardByEights(std::uint16_t* t, std::int64_t count, std::int64_t v, std::int64_t slope) {
  const auto s = static_cast<int>(slope);
  const __m128i rise = _mm_setr_epi32(0, s, 2 * s, 3 * s);
  Raised r;
  for (; r.frames + 8 <= count && v > 0; r.frames += 8, v -= 8 * slope) {
    // Lane 0 is the lowest frame of the eight, j − frames − 7.
    const __m128i a = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(v - 7 * slope)), rise);
    const __m128i b = _mm_add_epi32(a, _mm_set1_epi32(4 * s));
    std::uint16_t* p = t - r.frames - 7;
    const auto below = static_cast<std::uint16_t>(_mm_movemask_epi8(BelowEight(p, a, b)));
    if (below != 0xFFFF) {
      // Walking down, the ramp ends at the highest frame not below it.
      const int raised = std::countl_one(below) / 2;
      StoreEight(p, a, b, _mm_xor_si128(FirstLanes(8 - raised), _mm_set1_epi32(-1)));
      r.frames += raised;
      r.stopped = true;
      return r;
    }
    StoreEight(p, a, b, _mm_set1_epi32(-1));
  }
  return r;
}

// Whole-number thresholds: all ones in the 16-bit lanes whose value lies
// above `threshold` (0..65534, unsigned).
inline __m128i AboveEight(const std::uint16_t* p, int threshold) {
  const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
  const __m128i x = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), flip);
  return _mm_cmpgt_epi16(x, _mm_xor_si128(_mm_set1_epi16(static_cast<short>(threshold)), flip));
}

inline void FillLanes(std::uint16_t* p, int value, __m128i lanes) {
  const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i v = _mm_set1_epi16(static_cast<short>(value));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_or_si128(_mm_and_si128(lanes, v), _mm_andnot_si128(lanes, old)));
}
#endif

// One run of a slope below 1 from distance d on: the frames whose ramp value
// v truncates to the same q. A frame's value x lies below v exactly when
// x <= threshold (q, or q − 1 when v is q itself). `length` is at least 1
// and at most `limit`.
struct Run {
  int value = 0;
  int threshold = 0;
  std::int64_t length = 0;
  bool ends = false;  // v <= 0: nothing lies below the ramp any more
};

Run NextRun(double h, double slope, std::int64_t d, std::int64_t limit) {
  Run run;
  const double v = RampValue(h, slope, d);
  if (!(v > 0.0)) {
    run.ends = true;
    return run;
  }
  const double q = std::floor(v);
  run.value = static_cast<int>(q);
  run.length = 1;
  if (v == q) {
    run.threshold = run.value - 1;
    return run;
  }
  run.threshold = run.value;
  // The values never rise with d, so the frames above q form a prefix; the
  // estimate is corrected against the exact values.
  const double estimate = (v - q) / slope + 1.0;
  std::int64_t length = estimate >= static_cast<double>(limit) ? limit
                                                               : std::max<std::int64_t>(1, static_cast<std::int64_t>(estimate));
  while (length > 1 && !(RampValue(h, slope, d + length - 1) > q)) --length;
  while (length < limit && RampValue(h, slope, d + length) > q) ++length;
  run.length = length;
  return run;
}

// A slope below 1, forward. Stops at the first frame above the threshold.
Raised ForwardInRuns(const std::uint16_t* e, std::uint16_t* t, std::int64_t count, double h, double slope,
                     std::int64_t d) {
  Raised r;
  while (r.frames < count) {
    const Run run = NextRun(h, slope, d + r.frames, count - r.frames);
    if (run.ends) {
      r.stopped = true;
      return r;
    }
    const std::int64_t end = r.frames + run.length;
    std::int64_t k = r.frames;
#if defined(__SSE2__)
    for (; k < end && k + 8 <= count; ) {
      const int lanes = static_cast<int>(std::min<std::int64_t>(8, end - k));
      const auto above = static_cast<unsigned>(_mm_movemask_epi8(AboveEight(e + k, run.threshold)));
      const int below = std::min(lanes, std::countr_zero(above | 0x10000u) / 2);
      FillLanes(t + k, run.value, FirstLanes(below));
      k += below;
      if (below < lanes) {
        r.frames = k;
        r.stopped = true;
        return r;
      }
    }
#endif
    for (; k < end; ++k) {
      if (e[k] > run.threshold) {
        r.frames = k;
        r.stopped = true;
        return r;
      }
      t[k] = static_cast<std::uint16_t>(run.value);
    }
    r.frames = end;
  }
  return r;
}

// A slope below 1, backward: frames j, j − 1, … (t addresses frame j).
Raised BackwardInRuns(std::uint16_t* t, std::int64_t count, double h, double slope, std::int64_t d) {
  Raised r;
  while (r.frames < count) {
    const Run run = NextRun(h, slope, d + r.frames, count - r.frames);
    if (run.ends) {
      r.stopped = true;
      return r;
    }
    const std::int64_t end = r.frames + run.length;
    std::int64_t k = r.frames;  // frames done below frame j
#if defined(__SSE2__)
    for (; k < end && k + 8 <= count; ) {
      // Lane 7 is frame j − k, lane 0 frame j − k − 7; the run takes the
      // top `lanes` lanes.
      const int lanes = static_cast<int>(std::min<std::int64_t>(8, end - k));
      std::uint16_t* p = t - k - 7;
      const auto above = static_cast<std::uint16_t>(_mm_movemask_epi8(AboveEight(p, run.threshold)));
      const int below = std::min(lanes, std::countl_zero(above) / 2);
      FillLanes(p, run.value, _mm_xor_si128(FirstLanes(8 - below), _mm_set1_epi32(-1)));
      k += below;
      if (below < lanes) {
        r.frames = k;
        r.stopped = true;
        return r;
      }
    }
#endif
    for (; k < end; ++k) {
      if (t[-k] > run.threshold) {
        r.frames = k;
        r.stopped = true;
        return r;
      }
      t[-k] = static_cast<std::uint16_t>(run.value);
    }
    r.frames = end;
  }
  return r;
}

}  // namespace

Raised RaiseForward(const std::uint16_t* e, std::uint16_t* t, std::int64_t count, double h, double slope,
                    std::int64_t d) {
  if (slope > 0.0 && slope < 1.0) return ForwardInRuns(e, t, count, h, slope, d);
#if defined(__SSE2__)
  if (IsWholeSlope(slope)) {
    const auto s = static_cast<std::int64_t>(slope);
    return ForwardByEights(e, t, count, static_cast<std::int64_t>(h) - s * d, s);
  }
  Raised r;
  const __m128d hv = _mm_set1_pd(h);
  const __m128d sv = _mm_set1_pd(slope);
  const __m128d two = _mm_set1_pd(2.0);
  __m128d distance = _mm_set_pd(static_cast<double>(d + 1), static_cast<double>(d));
  while (r.frames + 1 < count && RampPair(e + r.frames, t + r.frames, distance, hv, sv)) {
    r.frames += 2;
    distance = _mm_add_pd(distance, two);
  }
  return r;
#else
  return {};
#endif
}

Raised RaiseBackward(std::uint16_t* t, std::int64_t count, double h, double slope, std::int64_t d) {
  if (slope > 0.0 && slope < 1.0) return BackwardInRuns(t, count, h, slope, d);
#if defined(__SSE2__)
  if (IsWholeSlope(slope)) {
    const auto s = static_cast<std::int64_t>(slope);
    return BackwardByEights(t, count, static_cast<std::int64_t>(h) - s * d, s);
  }
  Raised r;
  const __m128d hv = _mm_set1_pd(h);
  const __m128d sv = _mm_set1_pd(slope);
  const __m128d two = _mm_set1_pd(2.0);
  __m128d distance = _mm_set_pd(static_cast<double>(d), static_cast<double>(d + 1));
  while (r.frames + 1 < count && RampPair(t - r.frames - 1, t - r.frames - 1, distance, hv, sv)) {
    r.frames += 2;
    distance = _mm_add_pd(distance, two);
  }
  return r;
#else
  return {};
#endif
}

}  // namespace tarvel
