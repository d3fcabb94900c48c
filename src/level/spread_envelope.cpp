#include "level/spread_envelope.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "level/envelope_ramps.h"
#include "level/pass_blocks.h"
#include "level/sweep.h"

namespace tarvel {
namespace {

constexpr AreaSelection kAreas{.frameEnvelope = true, .scratchEnvelope = true};

// The frame envelope E and the scratch envelope T through the current
// window. Reach(j) maps the window holding frame j when it is not covered;
// the loops below then run unchecked up to the window's edge.
class Envelopes {
 public:
  explicit Envelopes(ConversionContext& ctx) : ctx_(ctx) {}

  ResultCode Reach(std::int64_t j) {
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
ResultCode BackwardRamp(Envelopes& env, std::int64_t i, double h, double slope) {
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

// Frame i of the main loop: copied into T, and when it is a local maximum
// (of h = E[i]) the backward ramp walked. Reads E[i + 1] unless frame i is
// an edge frame.
ResultCode Examine(Envelopes& env, std::int64_t i, std::int64_t n, double slope, bool& maximum, double& h) {
  maximum = false;
  if (env.Reach(i) != kDone) return kFailed;
  const std::uint16_t e = env.E(i);
  env.T(i) = e;
  if (i <= 1 || i >= n - 2) return kDone;
  h = e;
  if (env.Reach(i - 1) != kDone) return kFailed;
  const double dp = h - env.T(i - 1);
  if (env.Reach(i + 1) != kDone) return kFailed;
  const double dn = env.E(i + 1) - h;
  maximum = (dn < 0.0 && dp >= 0.0) || (dn <= 0.0 && dp > 0.0);
  if (!maximum) return kDone;
  return BackwardRamp(env, i, h, slope);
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

ResultCode MoveResult(ConversionContext& ctx, Envelopes& env, std::int64_t n) {
  if (ctx.store.EnvelopesShared()) return kDone;  // the spread ran in place
  env.Forget();
  for (std::int64_t f = 0, end = 0; f < n; f = end) {
    if (MapBlock(ctx, kAreas, f, n, end) != kDone) return kFailed;
    std::memcpy(ctx.store.FrameEnvelopeAt(f), ctx.store.ScratchEnvelopeAt(f),
                static_cast<std::size_t>(end - f) * sizeof(std::uint16_t));
  }
  return kDone;
}

// The main loop of the spread, able to stop wherever the frame envelope it
// reads ends (its input is still being measured) and to go on from there;
// a forward ramp that reaches that end waits there too. Stopping changes
// nothing: every frame is decided as in one uninterrupted loop.
class SpreadStage final : public SweepStage {
 public:
  SpreadStage(ConversionContext& ctx, double slope)
      : SweepStage(Kind::Serial, kAreas, slope < 1.0 ? "envelope 0.003" : "envelope 30"),
        ctx_(ctx),
        env_(ctx),
        slope_(slope),
        n_(FrameCount(ctx)),
        // A ramp from a maximum at i or later rises above zero only within
        // 65535 / slope frames of it; the wide kernels read a few frames more.
        reach_(static_cast<std::int64_t>(65535.0 / slope) + 16) {
    units = static_cast<double>(n_);
  }

  ResultCode Advance(std::int64_t ready, std::int64_t limit) override {
    const std::int64_t avail = std::min(ready, n_);
    const bool all = avail >= n_;
    env_.Forget();  // another stage may have moved the window since
    if (ramping_) {
      if (Ramp(avail) != kDone) return kFailed;
      if (ramping_) return kDone;
      i_ = k_;
    }
    while (i_ < n_ && i_ < limit && (all || i_ + 2 <= avail)) {
      if (env_.Reach(i_) != kDone) return kFailed;
      if (i_ >= 2 && i_ - 1 >= env_.Start()) {
        // Stay off the edge frames and one frame short of the window's end
        // and of what the input has finished.
        std::int64_t stop = std::min({n_ - 2, env_.End() - 1, limit});
        if (!all) stop = std::min(stop, avail - 2);
        if (stop > i_) i_ = CopyPlainFrames(env_, i_, stop);
        if (i_ >= limit) break;
      }
      bool maximum = false;
      if (Examine(env_, i_, n_, slope_, maximum, h_) != kDone) return kFailed;
      if (!maximum) {
        ++i_;
        continue;
      }
      peak_ = i_;
      k_ = i_ + 1;
      ramping_ = true;
      if (Ramp(avail) != kDone) return kFailed;
      if (ramping_) return kDone;
      i_ = k_;
    }
    return kDone;
  }

  std::int64_t Reached() const override { return ramping_ ? k_ : i_; }

  std::int64_t Finished() const override {
    if (i_ >= n_ && !ramping_) return n_;
    return std::max<std::int64_t>(0, (ramping_ ? peak_ : i_) - reach_);
  }

  ResultCode Finish() override { return MoveResult(ctx_, env_, n_); }

 private:
  // The forward ramp from the maximum h_ at peak_, on from frame k_, while
  // E lies below it; stops at `avail` if it gets there first.
  ResultCode Ramp(std::int64_t avail) {
    while (k_ < avail) {
      if (env_.Reach(k_) != kDone) return kFailed;
      const std::int64_t stop = std::min(env_.End(), avail);
      const Raised raised = RaiseForward(&env_.E(k_), &env_.T(k_), stop - k_, h_, slope_, k_ - peak_);
      k_ += raised.frames;
      if (raised.stopped) {
        ramping_ = false;
        return kDone;
      }
    }
    if (k_ >= n_) ramping_ = false;
    return kDone;
  }

  ConversionContext& ctx_;
  Envelopes env_;
  const double slope_;
  const std::int64_t n_;
  const std::int64_t reach_;
  std::int64_t i_ = 0;      // the frame the main loop examines next
  bool ramping_ = false;    // a forward ramp waits for more of the input
  std::int64_t peak_ = 0;   // its maximum
  double h_ = 0.0;          // and that maximum's value
  std::int64_t k_ = 0;      // the next frame it looks at
};

}  // namespace

std::unique_ptr<SweepStage> MakeSpreadStage(double slope, ConversionContext& ctx) {
  return std::make_unique<SpreadStage>(ctx, slope);
}

ResultCode SpreadEnvelope(double slope, ConversionContext& ctx) {
  const std::unique_ptr<SweepStage> spread = MakeSpreadStage(slope, ctx);
  Sweep sweep(ctx);
  sweep.Add(*spread);
  return sweep.Run();
}

}  // namespace tarvel
