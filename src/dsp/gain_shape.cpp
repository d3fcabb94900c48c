/*
 * Turns the measured level figures into a gain plan and applies it to the working copy in a
 * parallel sweep stage. The plan is fixed when the stage is built, so later changes to the figures
 * have no effect on it. Blocks share only the constant plan and table, and each rewrites its own
 * frames in place.
 */
#include "dsp/gain_shape.h"

#include <vector>

#include "level/pass_blocks.h"
#include "level/sweep.h"

namespace tarvel {
namespace {

// A NaN fails the comparison and becomes 0 too, so the zero tests in PlanGain catch it.
double PositiveOrZero(double v) { return v > 0.0 ? v : 0.0; }

// A frame's gain depends on its envelope value alone: one division per
// possible value beats one per frame.
std::vector<double> GainTable(const GainPlan& plan) {
  std::vector<double> table(std::size_t{1} << 16);
  for (std::size_t e = 0; e < table.size(); ++e) table[e] = FrameGain(plan, static_cast<std::uint16_t>(e));
  return table;
}

}  // namespace

GainPlan PlanGain(GainMode mode, const LevelFigures& figures) {
  const double peak = PositiveOrZero(figures.measuredPeak);
  const double level = PositiveOrZero(figures.levelAmplitude);
  const double target = figures.targetAmplitude;
  GainPlan plan;
  plan.mode = mode;
  plan.headroom = peak == 0.0 ? 1.0 : 32767.0 / peak;
  plan.plain = level == 0.0 ? 1.0 : target / level;
  if (mode == GainMode::Maximize) {
    // A peak of 8192 gives a headroom of about 4 and so a cap of about 10.
    plan.cap = 2.5 * plan.headroom;
  } else {
    plan.cap = 20.0;
    // A zero level takes the flat path with gain 0, not the plain fallback of 1; L = 8000 with T =
    // 6000 gives a flat 0.75.
    plan.reduction = level == 0.0 || level > target;
  }
  if (plan.reduction) {
    const double g = level == 0.0 ? 0.0 : target / level;
    plan.flatGain = g < plan.cap ? g : plan.cap;
  }
  return plan;
}

namespace {

// Every sample depends only on itself and its frame's gain, so any block on
// any thread, and within a block any order.
class GainStage final : public SweepStage {
 public:
  GainStage(GainMode mode, ConversionContext& ctx)
      : SweepStage(Kind::Parallel, {.workingCopy = true, .frameEnvelope = true},
                   mode == GainMode::Maximize ? "gain Maximize" : "gain Approach"),
        ctx_(ctx),
        plan_(PlanGain(mode, ctx.figures)),
        table_(plan_.reduction ? std::vector<double>{} : GainTable(plan_)) {
    units = static_cast<double>(FrameCount(ctx)) * ctx.store.Channels();
  }

  ResultCode RunBlock(std::int64_t first, std::int64_t end, int) override {
    float* x = ctx_.store.WorkingCopyAt(first);
    // In the reduction case table_ is empty and must not be indexed.
    if (plan_.reduction) {
      ctx_.kernels->gainFlat(plan_.flatGain, x, end - first, ctx_.store.Channels());
    } else {
      ctx_.kernels->gainByEnvelope(table_.data(), ctx_.store.FrameEnvelopeAt(first), x, end - first,
                                   ctx_.store.Channels());
    }
    return kDone;
  }

 private:
  ConversionContext& ctx_;
  // Must stay declared before table_, whose initializer reads it.
  const GainPlan plan_;
  const std::vector<double> table_;
};

}  // namespace

std::unique_ptr<SweepStage> MakeGainStage(GainMode mode, ConversionContext& ctx) {
  return std::make_unique<GainStage>(mode, ctx);
}

ResultCode GainShape(GainMode mode, ConversionContext& ctx) {
  // Declared before the sweep, so it is destroyed after it.
  const std::unique_ptr<SweepStage> gain = MakeGainStage(mode, ctx);
  Sweep sweep(ctx);
  sweep.Add(*gain);
  return sweep.Run();
}

}  // namespace tarvel
