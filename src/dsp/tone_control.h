#pragma once
// The automatic tone control: ToneAnalyze takes the file's average magnitude
// spectrum (4096-point blocks, all channels into one spectrum), weights it
// by two equal-loudness curves and derives a low and a high band factor in
// 1..3; ToneApply raises the bands with a low and a high shelving biquad and
// scales the result down by the larger factor.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "level/conversion_context.h"
#include "level/sweep.h"

namespace tarvel {

inline constexpr int kToneBlock = 4096;
inline constexpr int kToneHalf = kToneBlock / 2;

struct BandFactors {
  double low = 1.0;
  double high = 1.0;
};

// From an averaged magnitude spectrum of kToneHalf bins at sample rate fs:
// loudness weighting in place, band averages, factors limited to 1..3.
BandFactors FactorsFromSpectrum(std::span<double, kToneHalf> spectrum, double fs, double fLow,
                                double fHigh);

// Normalised biquad coefficients (a0 divided out), direct form II.
struct Biquad {
  double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};
Biquad LowShelf(double f, double gain, double fs);
Biquad HighShelf(double f, double gain, double fs);

// Selects only the working copy. gL and gH are 1 until a complete run sets
// them. kFailed: window failure (outcome set by the store) or abort (outcome Aborted).
ResultCode ToneAnalyze(double fLow, double fHigh, ConversionContext& ctx, double& gL, double& gH);

// ToneAnalyze as stages of sweeps, one sweep per channel, run in channel
// order: the spectrum sums every channel's blocks in the pass's order.
class ToneSpectrum {
 public:
  explicit ToneSpectrum(ConversionContext& ctx);
  ~ToneSpectrum();
  ToneSpectrum(const ToneSpectrum&) = delete;
  ToneSpectrum& operator=(const ToneSpectrum&) = delete;

  // Adds the transforms of `channel`, reading `input`, and their sum.
  void AddChannel(Sweep& sweep, int channel, SweepStage* input);
  // Once every channel's sweep has run: the averaged spectrum's factors.
  BandFactors Factors(double fLow, double fHigh);

  struct Sum;

 private:
  ConversionContext& ctx_;
  std::unique_ptr<Sum> sum_;
  std::vector<std::unique_ptr<SweepStage>> stages_;
};

// Returns at once, touching nothing, when both factors are exactly 1.
// Otherwise every sample is filtered (own filter state per channel), scaled
// by 1 / max(gL, gH), truncated and clamped to ±32767.
ResultCode ToneApply(double fLow, double fHigh, double gL, double gH, ConversionContext& ctx);
// The same as a serial stage of a sweep; null when both factors are 1.
std::unique_ptr<SweepStage> MakeToneApplyStage(double fLow, double fHigh, double gL, double gH,
                                               ConversionContext& ctx);

}  // namespace tarvel
