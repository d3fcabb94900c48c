#pragma once
// The gain shaping pass: multiplies the working copy by a gain chosen frame
// by frame from the frame envelope (same gain for both channels) and writes
// the products back truncated toward zero and clamped to ±32767.

#include <cstdint>
#include <memory>

#include "level/conversion_context.h"
#include "level/sweep.h"

namespace tarvel {

enum class GainMode { Maximize = 0, Approach = 3 };

// The figures of one call, derived once from the level figures.
struct GainPlan {
  GainMode mode = GainMode::Maximize;
  bool reduction = false;   // Approach and (L is 0 or L > T): a flat gain
  double headroom = 1.0;    // H = 32767 / P
  double plain = 1.0;       // G = T / L
  double flatGain = 0.0;    // the reduction case's gain, cap applied
  double cap = 20.0;        // 2.5·H in Maximize, 20 in Approach
};

// A measured peak or level that is not a positive number (0, or a NaN from
// a degenerate measurement) counts as 0, which has a fallback gain.
GainPlan PlanGain(GainMode mode, const LevelFigures& figures);

// The gain of a frame whose envelope value is e, by mode (cap included).
inline double MaximizeGain(const GainPlan& plan, std::uint16_t e) {
  const double g = e == 0 ? plan.plain : 32767.0 / static_cast<double>(e);
  return g < plan.cap ? g : plan.cap;
}
inline double ApproachGain(const GainPlan& plan, std::uint16_t e) {
  const double envelope = e;
  const double g = envelope * plan.plain > 32767.0 ? 32767.0 / envelope : plan.plain;
  return g < plan.cap ? g : plan.cap;
}
inline double FrameGain(const GainPlan& plan, std::uint16_t e) {
  if (plan.reduction) return plan.flatGain;
  return plan.mode == GainMode::Maximize ? MaximizeGain(plan, e) : ApproachGain(plan, e);
}

// Selects the working copy and the frame envelope. Adds frames × channels
// to the progress units. kFailed: a window could not be mapped (outcome set
// by the store) or the abort flag was seen (outcome Aborted); samples already
// processed keep their new values.
ResultCode GainShape(GainMode mode, ConversionContext& ctx);

// The same as a parallel stage of a sweep; the plan is taken from the level
// figures when the stage is made.
std::unique_ptr<SweepStage> MakeGainStage(GainMode mode, ConversionContext& ctx);

}  // namespace tarvel
