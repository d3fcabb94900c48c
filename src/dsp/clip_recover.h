#pragma once
// The clipped-waveform repair: finds flat-topped stretches (clamped peaks)
// and rebuilds each as two half-parabolas shaped from the slopes on either
// side, after scaling the file down (at most to 0.75) so the rebuilt peaks
// fit below full scale. Files whose rebuilt peaks would all fit anyway are
// left untouched.

#include <cstdint>
#include <memory>

#include "level/conversion_context.h"
#include "level/sweep.h"

namespace tarvel {

inline constexpr double kClipThreshold = 27851.95;   // 0.85 · 32767
inline constexpr double kClipFlatness = 80.0;
inline constexpr double kClipRunDivisor = 4915.05;   // 0.15 · 32767
inline constexpr double kClipSmallestScale = 0.75;

// The rebuilt peak of one stretch: flat run [s, e), apex p with value A,
// curvatures a (left) and b (right), fit factors ql and qr.
struct PeakModel {
  double a = 0.0, b = 0.0, p = 0.0, apex = 0.0, ql = 0.0, qr = 0.0;
};

// The two half-parabolas through slopes dl at s and dr at e, apex clamped to
// [s, e], and the fit factors that make an apex beyond full scale touch it.
PeakModel ModelPeak(double v, std::int64_t s, std::int64_t e, double dl, double dr);

// The rebuilt value at position q.
double PeakValue(const PeakModel& model, std::int64_t s, std::int64_t e, std::int64_t q);

// Shortest flat run that counts as a stretch for a first value v at scale k.
int MinimumRun(double v, double k);

// Selects only the working copy. Empties ctx.result.repair at the start
// and, after a repairing sweep, sets it to the share of samples in flat
// stretches, in percent. kFailed: a window could not be mapped (outcome set
// by the store) or the abort flag was seen (Outcome::Aborted).
ResultCode ClipRecover(ConversionContext& ctx);

// ClipRecover as stages of two sweeps: the measuring scan, then, when the
// file is to be repaired, the scaling and the repairing scan.
class ClipRepair {
 public:
  // Sets the repair text to "".
  explicit ClipRepair(ConversionContext& ctx);
  ~ClipRepair();
  ClipRepair(const ClipRepair&) = delete;
  ClipRepair& operator=(const ClipRepair&) = delete;

  // Adds the measuring scan, reading `input` (nothing for 11 frames or fewer).
  void AddMeasuring(Sweep& sweep, SweepStage* input);
  // After the measuring sweep: whether the file is repaired.
  bool Repairs();
  // Adds the scaling, reading `input`, and the repairing scan, which it
  // returns: later stages read the repaired working copy from it.
  SweepStage& AddRepairing(Sweep& sweep, SweepStage* input);
  // After the repairing sweep: the repair figure.
  void WriteFigure();

 private:
  struct State;
  ConversionContext& ctx_;
  std::unique_ptr<State> state_;
};

}  // namespace tarvel
