#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "dsp/double_pair.h"
#include "dsp/real_fft.h"
#include "dsp/tone_control.h"
#include "level/level_scale.h"
#include "level/pass_blocks.h"

namespace tarvel {
namespace {

// Equal-loudness curves: frequency in Hz, lower (20 phon) and upper
// (80 phon) curve in dB.
struct LoudnessRow {
  double frequency;
  double lower;
  double upper;
};
inline constexpr std::array<LoudnessRow, 16> kLoudness{{
    {0.0, 100.0, 130.0},   {20.0, 90.0, 120.0},   {31.5, 76.0, 110.0}, {63.0, 58.0, 98.0},
    {125.0, 44.0, 90.0},   {250.0, 33.0, 85.0},   {500.0, 24.0, 81.0}, {1000.0, 20.0, 80.0},
    {1500.0, 23.0, 84.0},  {2000.0, 19.0, 81.0},  {3000.0, 15.0, 77.0}, {4000.0, 16.0, 79.0},
    {8000.0, 31.0, 91.0},  {10000.0, 35.0, 92.0}, {14000.0, 33.0, 86.0}, {22050.0, 20.0, 70.0},
}};

double Interpolate(double y0, double y1, double x0, double x1, double x) {
  return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

// Replaces each bin by the amplitude of its loudness value: 20 on the lower
// curve, 80 on the upper one (both lowered by 30 dB).
void WeightByLoudness(std::span<double, kToneHalf> spectrum, double fs) {
  std::size_t row = 0;
  for (int k = 0; k < kToneHalf; ++k) {
    const double phi = k * (fs / 2.0) / kToneHalf;
    // Past the last row (only for rates above 44.1 kHz) the last segment
    // is extended.
    while (row + 2 < kLoudness.size() && phi >= kLoudness[row + 1].frequency) ++row;
    const LoudnessRow& r0 = kLoudness[row];
    const LoudnessRow& r1 = kLoudness[row + 1];
    const double lo = Interpolate(r0.lower, r1.lower, r0.frequency, r1.frequency, phi) - 30.0;
    const double hi = Interpolate(r0.upper, r1.upper, r0.frequency, r1.frequency, phi) - 30.0;
    const double d = AmplitudeToDb(spectrum[k]);
    const double v = hi == lo ? 20.0 : (d - lo) * 60.0 / (hi - lo) + 20.0;
    spectrum[k] = DbToAmplitude(v);
  }
}

// trunc(H·f / (fs/2)), kept within 0..H whatever the arguments.
int CornerBin(double f, double fs) {
  const double bin = kToneHalf * f / (fs / 2.0);
  if (!(bin > 0.0)) return 0;
  if (bin >= kToneHalf) return kToneHalf;
  return static_cast<int>(bin);
}

double SumBins(std::span<const double, kToneHalf> spectrum, int from, int to) {
  double sum = 0.0;
  for (int k = from; k < to; ++k) sum += spectrum[k];
  return sum;
}

double LimitFactor(double g) {
  if (g >= 3.0) return 3.0;
  if (g < 1.0) return 1.0;
  return g;
}

// Adds the magnitudes of one transformed block, scaled by 1/H: for each
// bin √(re² + im²) / H, two bins at a time.
void AccumulateBlock(const double* a, double* spectrum) {
  for (int k = 0; k < kToneHalf; k += 2) {
    const DoublePair p = LoadPair(a + 2 * k);
    const DoublePair q = LoadPair(a + 2 * k + 2);
    const DoublePair pp = p * p;
    const DoublePair qq = q * q;
    const DoublePair magnitude = SqrtLanes(FirstLanes(pp, qq) + SecondLanes(pp, qq));
    StorePair(spectrum + k, LoadPair(spectrum + k) + magnitude / static_cast<double>(kToneHalf));
  }
}

// Copies N samples of one channel, from frame `start` on, into `block`.
int CopyBlock(ConversionContext& ctx, int channel, std::int64_t start, double* block) {
  const AreaSelection areas{.workingCopy = true};
  for (std::int64_t f = start; f < start + kToneBlock;) {
    std::int64_t end = 0;
    if (MapBlock(ctx, areas, f, start + kToneBlock, end) != kDone) return kFailed;
    const float* x = ctx.store.WorkingCopyAt(f) + channel;
    for (std::int64_t u = f; u < end; ++u) block[u - start] = x[2 * (u - f)];
    f = end;
  }
  return kDone;
}

}  // namespace

BandFactors FactorsFromSpectrum(std::span<double, kToneHalf> spectrum, double fs, double fLow,
                                double fHigh) {
  WeightByLoudness(spectrum, fs);
  const int kL = CornerBin(fLow, fs);
  const int kH = CornerBin(fHigh, fs);
  double low = kL == 0 ? 0.0 : SumBins(spectrum, 0, kL) / kL;
  double mid = kH == kL ? 0.0 : SumBins(spectrum, kL, std::min(kH + 1, kToneHalf)) / (kH - kL);
  double high = kToneHalf == kH ? 0.0 : SumBins(spectrum, kH + 1, kToneHalf) / (kToneHalf - kH);
  if (mid == 0.0) {
    low = 0.0;
    high = 0.0;
  }
  const double total = low + mid + high;
  BandFactors factors;
  factors.high = LimitFactor(high == 0.0 ? 1.0 : total * 0.015 / high);
  factors.low = LimitFactor(low == 0.0 ? 1.0 : total * 0.5 / low);
  return factors;
}

int ToneAnalyze(double fLow, double fHigh, ConversionContext& ctx, double& gL, double& gH) {
  gL = 1.0;
  gH = 1.0;
  const std::int64_t frames = FrameCount(ctx);
  const int channels = ctx.store.channels;
  auto block = std::make_unique<double[]>(kToneBlock);
  auto spectrum = std::make_unique<std::array<double, kToneHalf>>();
  RealFftTables tables;
  std::int64_t blocks = 0;

  ctx.store.InvalidateWindows();
  for (int c = 0; c < channels; ++c) {
    for (std::int64_t s = 0; s + kToneBlock < frames - 1; s += kToneBlock) {
      if (CopyBlock(ctx, c, s, block.get()) != kDone) return kFailed;
      RealFft(kToneBlock, 1, block.get(), tables);
      AccumulateBlock(block.get(), spectrum->data());
      ++blocks;
      ctx.ReportProgress(static_cast<double>(s));
      if (ctx.CheckAbort()) return kFailed;
    }
    ctx.AddProgress(static_cast<double>(frames));
  }
  for (double& value : *spectrum) {
    value = blocks > 0 ? value / static_cast<double>(blocks) : value * 0.0;
  }
  const BandFactors factors =
      FactorsFromSpectrum(*spectrum, static_cast<double>(ctx.store.format.sampleRate), fLow, fHigh);
  gL = factors.low;
  gH = factors.high;
  EndPass(ctx, AreaSelection{.workingCopy = true});
  return kDone;
}

}  // namespace tarvel
