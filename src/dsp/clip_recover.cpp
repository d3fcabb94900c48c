#include "dsp/clip_recover.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dsp/sample_access.h"
#include "level/fixed_text.h"
#include "level/pass_blocks.h"

namespace tarvel {
namespace {

struct Sweep {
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
int ApproachSlope(ChannelView& view, std::int64_t s, double v, double& dl) {
  dl = 0.0;
  for (std::int64_t j = s - 5; j < s; ++j) {
    if (view.Ensure(j) != kDone) return kFailed;
    const double r = (v - static_cast<double>(view[j])) / static_cast<double>(s - j);
    if (v > 0.0 ? r > dl : r < dl) dl = r;
  }
  return kDone;
}

// Slope away from the run over the 5 samples after e, measured from x(e).
int DepartureSlope(ChannelView& view, std::int64_t e, std::int64_t frames, double& dr) {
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

// Length of the run of samples within the flatness tolerance of v, from s
// on, never reaching position `limit`.
int FlatRun(ChannelView& view, std::int64_t s, std::int64_t limit, double v, std::int64_t& count) {
  count = 0;
  for (std::int64_t j = s; j < limit; ++j) {
    if (view.Ensure(j) != kDone) return kFailed;
    // Written so that a NaN, which is not within any tolerance, ends the run.
    if (!(std::fabs(static_cast<double>(view[j]) - v) <= kClipFlatness)) break;
    ++count;
  }
  return kDone;
}

int Rebuild(ChannelView& view, const PeakModel& model, std::int64_t s, std::int64_t e) {
  for (std::int64_t q = s; q <= e; ++q) {
    const double y = PeakValue(model, s, e, q);
    if (view.Ensure(q) != kDone) return kFailed;
    view[q] = ClampToSampleRange(y);
  }
  return kDone;
}

// Examines the candidate at s (|x(s)| >= threshold); `next` is where the
// scan goes on: s + 1 when no stretch starts here, else the end of the run.
int Candidate(ChannelView& view, std::int64_t s, std::int64_t frames, Sweep& sweep,
              std::int64_t& next) {
  next = s + 1;
  if (view.Ensure(s) != kDone) return kFailed;
  const double v = view[s];
  const int n = MinimumRun(v, sweep.scale);
  std::int64_t run = 0;
  if (FlatRun(view, s, frames - n - 6, v, run) != kDone) return kFailed;
  if (run < n) return kDone;

  sweep.found = true;
  const std::int64_t e = s + run;
  double dl = 0.0;
  double dr = 0.0;
  if (ApproachSlope(view, s, v, dl) != kDone) return kFailed;
  if (DepartureSlope(view, e, frames, dr) != kDone) return kFailed;
  const PeakModel model = ModelPeak(v, s, e, dl, dr);
  next = e;
  if (!sweep.repairing) {
    sweep.largestPeak = std::max(sweep.largestPeak, std::fabs(model.apex));
    return kDone;
  }
  sweep.runSum += static_cast<double>(run);
  if (dl == 0.0 || dr == 0.0) return kDone;
  return Rebuild(view, model, s, e);
}

// The smallest float at or above t: for every float x, x < t exactly when
// x < FloatCeiling(t), so the skim below may compare floats.
float FloatCeiling(double t) {
  float f = static_cast<float>(t);
  if (static_cast<double>(f) < t) f = std::nextafter(f, std::numeric_limits<float>::infinity());
  return f;
}

// Frames from `frames` on (two slots each) whose slot `Channel` lies below
// `threshold` in magnitude (a NaN does not), up to `count`. The loads start
// at a frame, not at the channel's slot: four frames then end with the
// fourth frame's last slot, never past the view.
template <int Channel>
std::int64_t QuietFrames(const float* frames, std::int64_t count, float threshold) {
  std::int64_t j = 0;
#if defined(__SSE2__)
  const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 limit = _mm_set1_ps(threshold);
  constexpr int kLanes = Channel == 0 ? _MM_SHUFFLE(2, 0, 2, 0) : _MM_SHUFFLE(3, 1, 3, 1);
  for (; j + 4 <= count; j += 4) {
    const __m128 slots = _mm_shuffle_ps(_mm_loadu_ps(frames + 2 * j), _mm_loadu_ps(frames + 2 * j + 4), kLanes);
    if (_mm_movemask_ps(_mm_cmplt_ps(_mm_and_ps(slots, magnitudeMask), limit)) != 0xF) break;
  }
#endif
  while (j < count && std::fabs(frames[2 * j + Channel]) < threshold) ++j;
  return j;
}

int ScanChannel(ConversionContext& ctx, int channel, Sweep& sweep) {
  const std::int64_t frames = FrameCount(ctx);
  const std::int64_t limit = frames - 11;
  const float quiet = FloatCeiling(sweep.threshold);
  ChannelView view(ctx, channel);
  std::int64_t i = 5;
  while (i < limit) {
    if (view.Ensure(i) != kDone) return kFailed;
    if (ctx.CheckAbort()) return kFailed;
    ctx.ReportProgress(static_cast<double>(i));
    // Below the threshold nothing happens but moving on: skim over the view.
    const std::int64_t stop = std::min({view.End(), i + kPassBlockFrames, limit});
    const float* from = view.Frame(i);
    i += channel == 0 ? QuietFrames<0>(from, stop - i, quiet) : QuietFrames<1>(from, stop - i, quiet);
    if (i == stop) continue;
    if (Candidate(view, i, frames, sweep, i) != kDone) return kFailed;
  }
  return kDone;
}

int RunSweep(ConversionContext& ctx, Sweep& sweep) {
  sweep.found = false;
  sweep.runSum = 0.0;
  ctx.store.InvalidateWindows();
  const int channels = ctx.store.channels;
  for (int c = 0; c < channels; ++c) {
    if (ScanChannel(ctx, c, sweep) != kDone) return kFailed;
    ctx.AddProgress(static_cast<double>(FrameCount(ctx)));
  }
  return kDone;
}

int ScaleWorkingCopy(ConversionContext& ctx, double k) {
  const AreaSelection areas{.workingCopy = true};
  const std::int64_t frames = FrameCount(ctx);
  const int channels = ctx.store.channels;
  ctx.store.InvalidateWindows();
  for (std::int64_t f = 0; f < frames;) {
    std::int64_t end = 0;
    if (MapBlock(ctx, areas, f, frames, end) != kDone) return kFailed;
    float* x = ctx.store.WorkingCopyAt(f);
    for (std::int64_t u = 0; u < end - f; ++u) {
      for (int c = 0; c < channels; ++c) {
        x[2 * u + c] = static_cast<float>(static_cast<double>(x[2 * u + c]) * k);
      }
    }
    f = end;
  }
  return kDone;
}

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

int ClipRecover(ConversionContext& ctx) {
  ctx.result.repair.clear();
  const std::int64_t frames = FrameCount(ctx);
  if (frames <= 11) return kDone;
  const AreaSelection areas{.workingCopy = true};

  Sweep sweep;
  if (RunSweep(ctx, sweep) != kDone) return kFailed;
  if (!sweep.found) {
    EndPass(ctx, areas);
    return kDone;
  }
  double k = sweep.largestPeak > 0.0 ? 32767.0 / sweep.largestPeak : 1.0;
  if (k < kClipSmallestScale) k = kClipSmallestScale;
  if (k > 1.0) {
    EndPass(ctx, areas);
    return kDone;
  }
  sweep.repairing = true;
  sweep.scale = k;
  sweep.threshold = kClipThreshold * k;
  if (ScaleWorkingCopy(ctx, k) != kDone) return kFailed;
  if (RunSweep(ctx, sweep) != kDone) return kFailed;

  const double samples = static_cast<double>(frames) * ctx.store.channels;
  if (samples > 0.0) ctx.result.repair = FixedText(100.0 * sweep.runSum / samples, 4);
  EndPass(ctx, areas);
  return kDone;
}

}  // namespace tarvel
