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
// Lanes below `count` (0..8) of eight 16-bit lanes, as all ones.
inline __m128i FirstLanes(int count) {
  const __m128i index = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
  return _mm_cmplt_epi16(index, _mm_set1_epi16(static_cast<short>(count)));
}
#endif

// The two directions a ramp walks; walk frame k lies k frames from the
// first one. Forward reads E and writes T; backward reads and writes T,
// which then addresses the first (highest) frame.
struct ForwardWalk {
  const std::uint16_t* e;
  std::uint16_t* t;
  std::uint16_t Value(std::int64_t k) const { return e[k]; }
  void Set(std::int64_t k, int v) const { t[k] = static_cast<std::uint16_t>(v); }
#if defined(__SSE2__)
  // Eight frames from walk frame k on, in memory order: lane l is walk
  // frame k + l.
  const std::uint16_t* Source(std::int64_t k) const { return e + k; }
  std::uint16_t* Target(std::int64_t k) const { return t + k; }
  // How many walk frames lead the eight before the first lane set in
  // `mask` (two bits a lane), and the lanes of the first n walk frames.
  static int Leading(unsigned mask) { return std::countr_zero(mask | 0x10000u) / 2; }
  static __m128i Lanes(int n) { return FirstLanes(n); }
  // The int32 ramp values of the eight lanes, v at walk frame k.
  static void RampLanes(std::int64_t v, int slope, __m128i& low, __m128i& high) {
    low = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(v)), _mm_setr_epi32(0, -slope, -2 * slope, -3 * slope));
    high = _mm_sub_epi32(low, _mm_set1_epi32(4 * slope));
  }
  // Two frames from walk frame k on, lower frame first, and their distances.
  const std::uint16_t* PairSource(std::int64_t k) const { return e + k; }
  std::uint16_t* PairTarget(std::int64_t k) const { return t + k; }
  static __m128d PairDistances(std::int64_t d) { return _mm_set_pd(static_cast<double>(d + 1), static_cast<double>(d)); }
#endif
};

struct BackwardWalk {
  std::uint16_t* t;
  std::uint16_t Value(std::int64_t k) const { return t[-k]; }
  void Set(std::int64_t k, int v) const { t[-k] = static_cast<std::uint16_t>(v); }
#if defined(__SSE2__)
  // Lane 7 is walk frame k, lane 0 walk frame k + 7.
  const std::uint16_t* Source(std::int64_t k) const { return t - k - 7; }
  std::uint16_t* Target(std::int64_t k) const { return t - k - 7; }
  static int Leading(unsigned mask) { return std::countl_zero(static_cast<std::uint16_t>(mask)) / 2; }
  static __m128i Lanes(int n) { return _mm_xor_si128(FirstLanes(8 - n), _mm_set1_epi32(-1)); }
  static void RampLanes(std::int64_t v, int slope, __m128i& low, __m128i& high) {
    low = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(v - 7 * static_cast<std::int64_t>(slope))),
                        _mm_setr_epi32(0, slope, 2 * slope, 3 * slope));
    high = _mm_add_epi32(low, _mm_set1_epi32(4 * slope));
  }
  const std::uint16_t* PairSource(std::int64_t k) const { return t - k - 1; }
  std::uint16_t* PairTarget(std::int64_t k) const { return t - k - 1; }
  static __m128d PairDistances(std::int64_t d) { return _mm_set_pd(static_cast<double>(d), static_cast<double>(d + 1)); }
#endif
};

#if defined(__SSE2__)
// All ones in the 16-bit lanes whose value at p lies below the int32 ramp
// values low (lanes 0..3) and high (4..7).
inline __m128i BelowEight(const std::uint16_t* p, __m128i low, __m128i high) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i a = _mm_unpacklo_epi16(x, _mm_setzero_si128());
  const __m128i b = _mm_unpackhi_epi16(x, _mm_setzero_si128());
  return _mm_packs_epi32(_mm_cmpgt_epi32(low, a), _mm_cmpgt_epi32(high, b));
}

// All ones in the 16-bit lanes whose value at p lies above `threshold`
// (0..65534, unsigned).
inline __m128i AboveEight(const std::uint16_t* p, int threshold) {
  const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
  const __m128i x = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), flip);
  return _mm_cmpgt_epi16(x, _mm_xor_si128(_mm_set1_epi16(static_cast<short>(threshold)), flip));
}

// Writes `values` into the selected lanes at p; the others keep theirs.
inline void StoreLanes(std::uint16_t* p, __m128i values, __m128i lanes) {
  const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_or_si128(_mm_and_si128(lanes, values), _mm_andnot_si128(lanes, old)));
}

// Ramp values of 1..65535 packed into 16-bit lanes.
inline __m128i PackRamp(__m128i low, __m128i high) {
  const __m128i half = _mm_set1_epi32(32768);
  return _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(low, half), _mm_sub_epi32(high, half)),
                       _mm_set1_epi16(static_cast<short>(0x8000)));
}

// A whole-number slope, eight frames a round in integers; v is the ramp
// value at the first walk frame. Whole rounds only.
template <typename Walk>
Raised RaiseByEights(const Walk& walk, std::int64_t count, std::int64_t v, int slope) {
  Raised r;
  // While v > 0 no lane drops below −7·65535, far inside int32.
  for (; r.frames + 8 <= count && v > 0; r.frames += 8, v -= 8 * static_cast<std::int64_t>(slope)) {
    __m128i low, high;
    Walk::RampLanes(v, slope, low, high);
    const auto below = static_cast<unsigned>(_mm_movemask_epi8(BelowEight(walk.Source(r.frames), low, high)));
    // The ramp ends at the first walk frame not below it.
    const int raised = Walk::Leading(~below & 0xFFFFu);
    StoreLanes(walk.Target(r.frames), PackRamp(low, high), Walk::Lanes(raised));
    if (raised < 8) {
      r.frames += raised;
      r.stopped = true;
      return r;
    }
  }
  return r;
}

// Frames a and a + 1 (lower first) against the ramp h − slope·distance:
// when `source` lies below it at both, writes both truncated ramp values
// into `target` and returns true. The same double operations as one frame
// at a time, two lanes wide.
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

// Any other slope, two frames a round while both lie below.
template <typename Walk>
Raised RaiseByPairs(const Walk& walk, std::int64_t count, double h, double slope, std::int64_t d) {
  Raised r;
  const __m128d hv = _mm_set1_pd(h);
  const __m128d sv = _mm_set1_pd(slope);
  while (r.frames + 1 < count &&
         RampPair(walk.PairSource(r.frames), walk.PairTarget(r.frames), Walk::PairDistances(d + r.frames), hv, sv)) {
    r.frames += 2;
  }
  return r;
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

// A slope below 1. Stops at the first frame above a run's threshold.
template <typename Walk>
Raised RaiseInRuns(const Walk& walk, std::int64_t count, double h, double slope, std::int64_t d) {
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
    while (k < end && k + 8 <= count) {
      const int lanes = static_cast<int>(std::min<std::int64_t>(8, end - k));
      const auto above = static_cast<unsigned>(_mm_movemask_epi8(AboveEight(walk.Source(k), run.threshold)));
      const int below = std::min(lanes, Walk::Leading(above));
      StoreLanes(walk.Target(k), _mm_set1_epi16(static_cast<short>(run.value)), Walk::Lanes(below));
      k += below;
      if (below < lanes) {
        r.frames = k;
        r.stopped = true;
        return r;
      }
    }
#endif
    for (; k < end; ++k) {
      if (walk.Value(k) > run.threshold) {
        r.frames = k;
        r.stopped = true;
        return r;
      }
      walk.Set(k, run.value);
    }
    r.frames = end;
  }
  return r;
}

template <typename Walk>
Raised Raise(const Walk& walk, std::int64_t count, double h, double slope, std::int64_t d) {
  if (slope > 0.0 && slope < 1.0) return RaiseInRuns(walk, count, h, slope, d);
  Raised r;
#if defined(__SSE2__)
  if (IsWholeSlope(slope)) {
    const auto s = static_cast<int>(slope);
    r = RaiseByEights(walk, count, static_cast<std::int64_t>(h) - static_cast<std::int64_t>(s) * d, s);
  } else {
    r = RaiseByPairs(walk, count, h, slope, d);
  }
  if (r.stopped) return r;
#endif
  // What the rounds left, frame by frame.
  for (; r.frames < count; ++r.frames) {
    const double v = RampValue(h, slope, d + r.frames);
    if (!(walk.Value(r.frames) < v)) {
      r.stopped = true;
      return r;
    }
    walk.Set(r.frames, static_cast<int>(v));
  }
  return r;
}

}  // namespace

Raised RaiseForward(const std::uint16_t* e, std::uint16_t* t, std::int64_t count, double h, double slope,
                    std::int64_t d) {
  return Raise(ForwardWalk{e, t}, count, h, slope, d);
}

Raised RaiseBackward(std::uint16_t* t, std::int64_t count, double h, double slope, std::int64_t d) {
  return Raise(BackwardWalk{t}, count, h, slope, d);
}

}  // namespace tarvel
