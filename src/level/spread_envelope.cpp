#include "level/spread_envelope.h"

#include <algorithm>
#include <cstring>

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

int MoveResult(ConversionContext& ctx, Envelopes& env, std::int64_t n) {
  if (ctx.store.Mode() == StoreMode::InMemory) {
    if (n > 0) {
      std::memcpy(ctx.store.FrameEnvelopeAt(0), ctx.store.ScratchEnvelopeAt(0),
                  static_cast<std::size_t>(n) * sizeof(std::uint16_t));
    }
    return kDone;
  }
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
    std::int64_t next = 0;
    if (Step(env, i, n, slope, next) != kDone) return kFailed;
    i = next;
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
