#include "level/spread_envelope.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "level/envelope_ramps.h"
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

// Walks back from the maximum h at frame i while T lies below the ramp.
int BackwardRamp(Envelopes& env, std::int64_t i, double h, double slope) {
  std::int64_t j = i - 1;
  while (j >= 0) {
    if (env.Reach(j) != kDone) return kFailed;
    const std::int64_t stop = env.Start();
    const Raised raised = RaiseBackward(&env.T(j), j - stop + 1, h, slope, i - j);
    if (raised.stopped) return kDone;
    j -= raised.frames;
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
    const Raised raised = RaiseForward(&env.E(k), &env.T(k), stop - k, h, slope, k - i);
    k += raised.frames;
    if (raised.stopped) return kDone;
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
