#include "dsp/gain_shape.h"

#include <vector>

#include "dsp/sample_access.h"
#include "level/pass_blocks.h"

namespace tarvel {
namespace {

double PositiveOrZero(double v) { return v > 0.0 ? v : 0.0; }

// Frames [0, count) of one mapped block, both channels of a frame together:
// each sample depends only on itself and its frame's gain, so the order
// does not change a single bit of the result. `gain(f)` is the frame's gain.
template <typename Gain>
void ShapeFrames(Gain gain, float* x, std::int64_t count, int channels) {
  if (channels == 2) {
    for (std::int64_t f = 0; f < count; ++f) {
      StoreFloatPair(x + 2 * f, TruncToSampleRange(LoadFloatPair(x + 2 * f) * gain(f)));
    }
  } else {
    for (std::int64_t f = 0; f < count; ++f) {
      x[2 * f] = TruncToSampleRange(static_cast<double>(x[2 * f]) * gain(f));
    }
  }
}

// A frame's gain depends on its envelope value alone: one division per
// possible value beats one per frame.
std::vector<double> GainTable(const GainPlan& plan) {
  std::vector<double> table(std::size_t{1} << 16);
  for (std::size_t e = 0; e < table.size(); ++e) table[e] = FrameGain(plan, static_cast<std::uint16_t>(e));
  return table;
}

void ShapeBlock(const GainPlan& plan, const std::vector<double>& table, float* x,
                const std::uint16_t* envelope, std::int64_t count, int channels) {
  if (plan.reduction) {
    const double g = plan.flatGain;
    ShapeFrames([g](std::int64_t) { return g; }, x, count, channels);
  } else {
    const double* gains = table.data();
    ShapeFrames([gains, envelope](std::int64_t f) { return gains[envelope[f]]; }, x, count, channels);
  }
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
    plan.cap = 2.5 * plan.headroom;
  } else {
    plan.cap = 20.0;
    plan.reduction = level == 0.0 || level > target;
  }
  if (plan.reduction) {
    const double g = level == 0.0 ? 0.0 : target / level;
    plan.flatGain = g < plan.cap ? g : plan.cap;
  }
  return plan;
}

int GainShape(GainMode mode, ConversionContext& ctx) {
  const GainPlan plan = PlanGain(mode, ctx.figures);
  const std::vector<double> table = plan.reduction ? std::vector<double>{} : GainTable(plan);
  const int channels = ctx.store.channels;
  return SweepBlocks(ctx, {.workingCopy = true, .frameEnvelope = true},
                     [&](std::int64_t f, std::int64_t end) {
                       ShapeBlock(plan, table, ctx.store.WorkingCopyAt(f), ctx.store.FrameEnvelopeAt(f),
                                  end - f, channels);
                     });
}

}  // namespace tarvel
