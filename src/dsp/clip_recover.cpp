#include "dsp/clip_recover.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dsp/sample_access.h"
#include "level/pass_blocks.h"
#include "level/sweep.h"

namespace tarvel {
namespace {

// One of the pass's two sweeps over both channels.
struct ClipSweep {
  bool repairing = false;
  double scale = 1.0;        // k
  double threshold = kClipThreshold;
  bool found = false;
  double runSum = 0.0;       // R, run lengths of the stretches seen
  double largestPeak = 0.0;  // M, the measuring sweep's largest |A|
};

double Square(double d) { return d * d; }

// Slope towards the run from the 5 samples before s: the steepest rise
// towards v (for v > 0, the steepest fall otherwise).
ResultCode ApproachSlope(ChannelView& view, std::int64_t s, double v, double& dl) {
  dl = 0.0;
  for (std::int64_t j = s - 5; j < s; ++j) {
    if (view.Ensure(j) != kDone) return kFailed;
    const double r = (v - static_cast<double>(view[j])) / static_cast<double>(s - j);
    if (v > 0.0 ? r > dl : r < dl) dl = r;
  }
  return kDone;
}

// Slope away from the run over the 5 samples after e, measured from x(e).
ResultCode DepartureSlope(ChannelView& view, std::int64_t e, std::int64_t frames, double& dr) {
  dr = 0.0;
  if (view.Ensure(e) != kDone) return kFailed;
  const double w = view[e];
  for (std::int64_t j = e + 1; j <= e + 5 && j < frames; ++j) {
    if (view.Ensure(j) != kDone) return kFailed;
    const double r = (static_cast<double>(view[j]) - w) / static_cast<double>(j - e);
    if (w > 0.0 ? r < dr : r > dr) dr = r;
  }
  return kDone;
}

ResultCode Rebuild(ChannelView& view, const PeakModel& model, std::int64_t s, std::int64_t e) {
  for (std::int64_t q = s; q <= e; ++q) {
    const double y = PeakValue(model, s, e, q);
    if (view.Ensure(q) != kDone) return kFailed;
    view[q] = ClampToSampleRange(y);
  }
  return kDone;
}

// The smallest float at or above t: for every float x, x < t exactly when
// x < FloatCeiling(t), so the skim below may compare floats.
float FloatCeiling(double t) {
  float f = static_cast<float>(t);
  if (static_cast<double>(f) < t) f = std::nextafter(f, std::numeric_limits<float>::infinity());
  return f;
}

// The scan of one channel, able to stop wherever the samples its input has
// finished end and to go on from there, a flat run under way included:
// every position is decided as in one uninterrupted scan.
class ChannelScan {
 public:
  ChannelScan(ConversionContext& ctx, int channel, ClipSweep& sweep)
      : view_(ctx, channel), kernels_(*ctx.kernels), channel_(channel), frames_(FrameCount(ctx)), sweep_(sweep),
        quiet_(FloatCeiling(sweep.threshold)) {}

  // Goes on reading frames below `avail` only (all of them when it is the
  // frame count), starting no candidate at or past `limit`.
  ResultCode Advance(std::int64_t avail, std::int64_t limit) {
    const std::int64_t end = frames_ - 11;  // the last 11 frames start no stretch
    // The other channel's scan may have moved the window since.
    view_.Reset();
    if (candidate_ && GoOn(avail) != kDone) return kFailed;
    while (!candidate_ && i_ < std::min(end, limit)) {
      if (view_.Ensure(i_) != kDone) return kFailed;
      // Below the threshold nothing happens but moving on: skim over the view.
      const std::int64_t stop = std::min({view_.End(), i_ + kSweepBlockFrames, end, limit, avail});
      if (stop <= i_) break;
      const float* from = view_.Frame(i_);
      i_ += kernels_.quietFrames(from, stop - i_, channel_, quiet_);
      if (i_ == stop) continue;
      candidate_ = true;
      s_ = i_;
      v_ = view_[s_];
      n_ = MinimumRun(v_, sweep_.scale);
      run_ = 0;
      if (GoOn(avail) != kDone) return kFailed;
    }
    if (!candidate_ && i_ >= end) done_ = true;
    return kDone;
  }

  std::int64_t Reached() const { return done_ ? frames_ : candidate_ ? s_ + run_ : i_; }
  // A stretch under way is rebuilt from its start on.
  std::int64_t Finished() const { return done_ ? frames_ : candidate_ ? s_ : i_; }

 private:
  // The candidate at s_: counts its flat run on (never looking at position
  // frames − n − 6 or beyond), then, when it is a stretch, takes its slopes
  // and measures or rebuilds it. Waits at `avail` while it needs more.
  ResultCode GoOn(std::int64_t avail) {
    const bool all = avail >= frames_;
    for (std::int64_t j = s_ + run_; j < frames_ - n_ - 6; ++j, ++run_) {
      if (!all && j >= avail) return kDone;
      if (view_.Ensure(j) != kDone) return kFailed;
      // Written so that a NaN, which is not within any tolerance, ends the run.
      if (!(std::fabs(static_cast<double>(view_[j]) - v_) <= kClipFlatness)) break;
    }
    if (run_ < n_) {
      candidate_ = false;
      i_ = s_ + 1;
      return kDone;
    }
    const std::int64_t e = s_ + run_;
    if (!all && e + 5 >= avail) return kDone;  // the departure slope reads 5 frames past the run
    sweep_.found = true;
    double dl = 0.0;
    double dr = 0.0;
    if (ApproachSlope(view_, s_, v_, dl) != kDone) return kFailed;
    if (DepartureSlope(view_, e, frames_, dr) != kDone) return kFailed;
    const PeakModel model = ModelPeak(v_, s_, e, dl, dr);
    candidate_ = false;
    i_ = e;
    if (!sweep_.repairing) {
      sweep_.largestPeak = std::max(sweep_.largestPeak, std::fabs(model.apex));
      return kDone;
    }
    sweep_.runSum += static_cast<double>(run_);
    if (dl == 0.0 || dr == 0.0) return kDone;
    return Rebuild(view_, model, s_, e);
  }

  ChannelView view_;
  const Kernels& kernels_;
  const int channel_;
  const std::int64_t frames_;
  ClipSweep& sweep_;
  const float quiet_;
  std::int64_t i_ = 5;  // the next position the scan looks at
  bool done_ = false;
  // A candidate under way: its start, first value, shortest run and the
  // length of its flat run counted so far.
  bool candidate_ = false;
  std::int64_t s_ = 0;
  double v_ = 0.0;
  int n_ = 0;
  std::int64_t run_ = 0;
};

// One sweep of the pass over both channels. Each channel's scan goes its own
// way; the two share the sweep's figures, which only grow (a flag, a maximum
// and a sum of whole numbers), so the order in which they go on is free.
class ScanStage final : public SweepStage {
 public:
  ScanStage(ConversionContext& ctx, ClipSweep& sweep)
      : SweepStage(Kind::Serial, {.workingCopy = true}, sweep.repairing ? "repair" : "repair scan") {
    sweep.found = false;
    sweep.runSum = 0.0;
    for (int c = 0; c < ctx.store.Channels(); ++c) channels_.emplace_back(ctx, c, sweep);
    units = static_cast<double>(FrameCount(ctx)) * ctx.store.Channels();
  }

  ResultCode Advance(std::int64_t ready, std::int64_t limit) override {
    for (ChannelScan& scan : channels_) {
      if (scan.Advance(ready, limit) != kDone) return kFailed;
    }
    return kDone;
  }
  std::int64_t Reached() const override {
    std::int64_t reached = channels_.front().Reached();
    for (const ChannelScan& scan : channels_) reached = std::min(reached, scan.Reached());
    return reached;
  }
  std::int64_t Finished() const override {
    std::int64_t finished = channels_.front().Finished();
    for (const ChannelScan& scan : channels_) finished = std::min(finished, scan.Finished());
    return finished;
  }

 private:
  std::vector<ChannelScan> channels_;
};

// Every sample of every channel times k, as a float; any block on any thread.
class ScaleStage final : public SweepStage {
 public:
  ScaleStage(ConversionContext& ctx, double k) : SweepStage(Kind::Parallel, {.workingCopy = true}, "repair scaling"), ctx_(ctx), k_(k) {}

  ResultCode RunBlock(std::int64_t first, std::int64_t end, int) override {
    ctx_.kernels->scale(k_, ctx_.store.WorkingCopyAt(first), end - first, ctx_.store.Channels());
    return kDone;
  }

 private:
  ConversionContext& ctx_;
  const double k_;
};

}  // namespace

int MinimumRun(double v, double k) {
  const double n = 2.0 * (32767.0 - std::fabs(v) / k) / kClipRunDivisor + 3.0;
  if (n >= 5.0) return 5;
  if (n >= 3.0) return static_cast<int>(n);
  return 3;
}

PeakModel ModelPeak(double v, std::int64_t s, std::int64_t e, double dl, double dr) {
  const double sd = static_cast<double>(s);
  const double ed = static_cast<double>(e);
  PeakModel m;
  m.p = sd;
  m.apex = v;
  if (dl != dr) {
    m.p = (sd * dl - ed * dr) / (dl - dr);
    if (m.p != sd) {
      m.a = dl / (2.0 * (sd - m.p));
      if (dl != 0.0) {
        m.b = m.a * Square(dr) / Square(dl);
        m.apex = v - m.a * Square(sd - m.p);
      }
    }
  }
  m.p = std::clamp(m.p, sd, ed);
  const double magnitude = std::fabs(m.apex);
  if (magnitude > 32767.0) {
    const double excess = 32767.0 / magnitude - 1.0;
    if (m.p != sd) m.ql = excess / Square(m.p - sd);
    if (m.p != ed) m.qr = excess / Square(m.p - ed);
  }
  return m;
}

double PeakValue(const PeakModel& m, std::int64_t s, std::int64_t e, std::int64_t q) {
  const double qd = static_cast<double>(q);
  if (qd <= m.p) {
    return (m.a * Square(qd - m.p) + m.apex) * (1.0 + m.ql * Square(qd - static_cast<double>(s)));
  }
  return (m.b * Square(qd - m.p) + m.apex) * (1.0 + m.qr * Square(qd - static_cast<double>(e)));
}

struct ClipRepair::State {
  ClipSweep sweep;
  std::vector<std::unique_ptr<SweepStage>> stages;
};

ClipRepair::ClipRepair(ConversionContext& ctx) : ctx_(ctx), state_(std::make_unique<State>()) {
  ctx.result.repair.reset();
}

ClipRepair::~ClipRepair() = default;

void ClipRepair::AddMeasuring(Sweep& sweep, SweepStage* input) {
  if (FrameCount(ctx_) <= 11) return;
  sweep.Add(*state_->stages.emplace_back(std::make_unique<ScanStage>(ctx_, state_->sweep)), input);
}

bool ClipRepair::Repairs() {
  ClipSweep& sweep = state_->sweep;
  if (!sweep.found) return false;
  double k = sweep.largestPeak > 0.0 ? 32767.0 / sweep.largestPeak : 1.0;
  if (k < kClipSmallestScale) k = kClipSmallestScale;
  if (k > 1.0) return false;
  sweep.repairing = true;
  sweep.scale = k;
  sweep.threshold = kClipThreshold * k;
  return true;
}

SweepStage& ClipRepair::AddRepairing(Sweep& sweep, SweepStage* input) {
  SweepStage& scale = *state_->stages.emplace_back(std::make_unique<ScaleStage>(ctx_, state_->sweep.scale));
  sweep.Add(scale, input);
  SweepStage& scan = *state_->stages.emplace_back(std::make_unique<ScanStage>(ctx_, state_->sweep));
  return sweep.Add(scan, &scale);
}

void ClipRepair::WriteFigure() {
  const double samples = static_cast<double>(FrameCount(ctx_)) * ctx_.store.Channels();
  if (samples > 0.0) ctx_.result.repair = 100.0 * state_->sweep.runSum / samples;
}

ResultCode ClipRecover(ConversionContext& ctx) {
  ClipRepair repair(ctx);
  Sweep measuring(ctx);
  repair.AddMeasuring(measuring, nullptr);
  if (measuring.Run() != kDone) return kFailed;
  if (!repair.Repairs()) return kDone;
  Sweep repairing(ctx);
  repair.AddRepairing(repairing, nullptr);
  if (repairing.Run() != kDone) return kFailed;
  repair.WriteFigure();
  return kDone;
}

}  // namespace tarvel
