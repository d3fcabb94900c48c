#include "level/spread_envelope.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "level/pass_blocks.h"

namespace tarvel {
namespace {

constexpr AreaSelection kAreas{.frameEnvelope = true, .scratchEnvelope = true};

// The frame envelope E and the scratch envelope T through the current
// window. Reach(j) maps the window holding frame j when it is not covered;
// the loops below then run unchecked up to the window's edge.
class Envelopes {
 public:
  explicit Envelopes(ConversionContext& ctx) : ctx_(ctx) {}

  int Reach(std::int64_t j) {
    if (j >= start_ && j < end_) return kDone;
    if (MapFrame(ctx_, kAreas, j) != kDone) return kFailed;
    start_ = std::max<std::int64_t>(ctx_.store.CoveredStart(), 0);
    end_ = ctx_.store.CoveredEnd();
    e_ = ctx_.store.FrameEnvelopeAt(start_);
    t_ = ctx_.store.ScratchEnvelopeAt(start_);
    return kDone;
  }
  void Forget() { start_ = end_ = -1; }

  // Valid for frames of the current window.
  std::uint16_t& E(std::int64_t j) { return e_[j - start_]; }
  std::uint16_t& T(std::int64_t j) { return t_[j - start_]; }
  std::int64_t Start() const { return start_; }
  std::int64_t End() const { return end_; }

 private:
  ConversionContext& ctx_;
  std::int64_t start_ = -1;
  std::int64_t end_ = -1;
  std::uint16_t* e_ = nullptr;
  std::uint16_t* t_ = nullptr;
};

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

// With a whole-number slope every ramp value h − slope·d is a whole number,
// exact as a double, so comparing and storing it as an integer decides and
// stores what the double arithmetic does; eight frames go per round.
inline bool IsWholeSlope(double slope) { return slope >= 1.0 && slope <= 65535.0 && slope == std::trunc(slope); }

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

// How a run of eight-frame rounds ended.
struct Raised {
  std::int64_t frames = 0;  // frames raised
  bool stopped = false;     // a frame not below the ramp was found
};

// The forward ramp from frame k on (value v at k, falling by `slope` a
// frame) over up to `count` frames of e/t, which address frame k. Whole
// rounds only: what is left of `count` is the caller's.
Raised RaiseForwardByEights(const std::uint16_t* e, std::uint16_t* t, std::int64_t count, std::int64_t v,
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
Raised RaiseBackwardByEights(std::uint16_t* t, std::int64_t count, std::int64_t v, std::int64_t slope) {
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
#endif

// Walks back from the maximum h at frame i while T lies below the ramp.
int BackwardRamp(Envelopes& env, std::int64_t i, double h, double slope) {
  std::int64_t j = i - 1;
  while (j >= 0) {
    if (env.Reach(j) != kDone) return kFailed;
    const std::int64_t stop = env.Start();
#if defined(__SSE2__)
    if (IsWholeSlope(slope)) {
      const auto v = static_cast<std::int64_t>(h) - static_cast<std::int64_t>(slope) * (i - j);
      const Raised raised = RaiseBackwardByEights(&env.T(j), j - stop + 1, v, static_cast<std::int64_t>(slope));
      if (raised.stopped) return kDone;
      j -= raised.frames;
    } else {
      const __m128d hv = _mm_set1_pd(h);
      const __m128d sv = _mm_set1_pd(slope);
      const __m128d two = _mm_set1_pd(2.0);
      __m128d distance = _mm_set_pd(static_cast<double>(i - j), static_cast<double>(i - j + 1));
      while (j - 1 >= stop && RampPair(&env.T(j - 1), &env.T(j - 1), distance, hv, sv)) {
        j -= 2;
        distance = _mm_add_pd(distance, two);
      }
    }
#endif
    for (; j >= stop; --j) {
      const double v = h - slope * static_cast<double>(i - j);
      std::uint16_t& t = env.T(j);
      if (!(t < v)) return kDone;
      t = static_cast<std::uint16_t>(v);
    }
  }
  return kDone;
}

// Walks forward from the maximum h at frame i while E lies below the ramp;
// `k` ends at the first frame not raised (N when the ramp ran to the end).
int ForwardRamp(Envelopes& env, std::int64_t i, double h, double slope, std::int64_t n,
                std::int64_t& k) {
  k = i + 1;
  while (k < n) {
    if (env.Reach(k) != kDone) return kFailed;
    const std::int64_t stop = std::min(env.End(), n);
#if defined(__SSE2__)
    if (IsWholeSlope(slope)) {
      const auto v = static_cast<std::int64_t>(h) - static_cast<std::int64_t>(slope) * (k - i);
      const Raised raised = RaiseForwardByEights(&env.E(k), &env.T(k), stop - k, v, static_cast<std::int64_t>(slope));
      k += raised.frames;
      if (raised.stopped) return kDone;
    } else {
      const __m128d hv = _mm_set1_pd(h);
      const __m128d sv = _mm_set1_pd(slope);
      const __m128d two = _mm_set1_pd(2.0);
      __m128d distance = _mm_set_pd(static_cast<double>(k + 1 - i), static_cast<double>(k - i));
      while (k + 1 < stop && RampPair(&env.E(k), &env.T(k), distance, hv, sv)) {
        k += 2;
        distance = _mm_add_pd(distance, two);
      }
    }
#endif
    for (; k < stop; ++k) {
      const double v = h - slope * static_cast<double>(k - i);
      if (!(env.E(k) < v)) return kDone;
      env.T(k) = static_cast<std::uint16_t>(v);
    }
  }
  return kDone;
}

// One step of the main loop at frame i; `next` is the frame examined next.
int Step(Envelopes& env, std::int64_t i, std::int64_t n, double slope, std::int64_t& next) {
  if (env.Reach(i) != kDone) return kFailed;
  const std::uint16_t e = env.E(i);
  env.T(i) = e;
  next = i + 1;
  if (i <= 1 || i >= n - 2) return kDone;
  const double h = e;
  if (env.Reach(i - 1) != kDone) return kFailed;
  const double dp = h - env.T(i - 1);
  if (env.Reach(i + 1) != kDone) return kFailed;
  const double dn = env.E(i + 1) - h;
  const bool maximum = (dn < 0.0 && dp >= 0.0) || (dn <= 0.0 && dp > 0.0);
  if (!maximum) return kDone;
  if (BackwardRamp(env, i, h, slope) != kDone) return kFailed;
  return ForwardRamp(env, i, h, slope, n, next);
}

// Frame h between neighbours a and b (as the main loop sees them) is a
// local maximum when (b < h and h ≥ a) or (b ≤ h and h > a). The values are
// whole numbers, so integer comparisons decide exactly as the doubles of
// Step do.
inline bool IsMaximum(int a, int h, int b) { return (b < h && h >= a) || (b <= h && h > a); }

// The first frame k in [i, limit) that is a local maximum, or `limit`.
// Indices are relative to e; e[i − 1] is replaced by `before` (the
// predecessor as already processed), and e[limit] must be readable.
std::int64_t NextMaximum(const std::uint16_t* e, int before, std::int64_t i, std::int64_t limit) {
  if (i >= limit || IsMaximum(before, e[i], e[i + 1])) return i;
  std::int64_t k = i + 1;
#if defined(__SSE2__)
  // Eight frames at a time; the sign flip makes the signed compares unsigned.
  const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
  for (; k + 8 <= limit; k += 8) {
    const __m128i a = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(e + k - 1)), flip);
    const __m128i h = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(e + k)), flip);
    const __m128i b = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(e + k + 1)), flip);
    const __m128i aboveA = _mm_cmpgt_epi16(h, a);
    const __m128i aboveB = _mm_cmpgt_epi16(h, b);
    const __m128i belowA = _mm_cmpgt_epi16(a, h);
    const __m128i belowB = _mm_cmpgt_epi16(b, h);
    const __m128i hit = _mm_or_si128(_mm_andnot_si128(belowA, aboveB), _mm_andnot_si128(belowB, aboveA));
    const int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return k + __builtin_ctz(static_cast<unsigned>(mask)) / 2;
  }
#endif
  for (; k < limit; ++k) {
    if (IsMaximum(e[k - 1], e[k], e[k + 1])) return k;
  }
  return limit;
}

// Frames from i up to `limit` that are no local maximum only copy E into T
// (nothing to copy when the two share a block). Returns the first frame from
// i on that may be a maximum, or `limit` (never less than i).
// Frames i − 1 to limit must lie in the current window.
std::int64_t CopyPlainFrames(Envelopes& env, std::int64_t i, std::int64_t limit) {
  const std::int64_t base = env.Start();
  const std::uint16_t* e = &env.E(base);
  std::uint16_t* t = &env.T(base);
  const std::int64_t next = NextMaximum(e, t[i - 1 - base], i - base, limit - base) + base;
  if (t != e) std::memcpy(t + (i - base), e + (i - base), static_cast<std::size_t>(next - i) * sizeof(std::uint16_t));
  return next;
}

int MoveResult(ConversionContext& ctx, Envelopes& env, std::int64_t n) {
  if (ctx.store.EnvelopesShared()) return kDone;  // the spread ran in place
  env.Forget();
  for (std::int64_t f = 0, end = 0; f < n; f = end) {
    if (MapBlock(ctx, kAreas, f, n, end) != kDone) return kFailed;
    std::memcpy(ctx.store.FrameEnvelopeAt(f), ctx.store.ScratchEnvelopeAt(f),
                static_cast<std::size_t>(end - f) * sizeof(std::uint16_t));
  }
  EndPass(ctx, kAreas);
  return kDone;
}

}  // namespace

int SpreadEnvelope(double slope, ConversionContext& ctx) {
  const std::int64_t n = FrameCount(ctx);
  Envelopes env(ctx);
  ctx.store.InvalidateWindows();
  std::int64_t nextPoll = 0;
  for (std::int64_t i = 0; i < n;) {
    if (env.Reach(i) != kDone) return kFailed;
    if (i >= 2 && i - 1 >= env.Start()) {
      // Stay off the edge frames and one frame short of the window's end.
      const std::int64_t limit = std::min({n - 2, env.End() - 1, nextPoll});
      i = CopyPlainFrames(env, i, limit);
    }
    std::int64_t next = 0;
    if (i < n && Step(env, i, n, slope, next) != kDone) return kFailed;
    i = std::max(i, next);
    if (i >= nextPoll) {
      ctx.ReportProgress(static_cast<double>(i));
      if (ctx.CheckAbort()) return kFailed;
      nextPoll = i + kPassBlockFrames;
    }
  }
  ctx.AddProgress(static_cast<double>(n));
  return MoveResult(ctx, env, n);
}

}  // namespace tarvel
