#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "dsp/double_pair.h"
#include "dsp/real_fft.h"
#include "dsp/tone_control.h"
#include "level/level_scale.h"
#include "level/pass_blocks.h"
#include "level/sweep.h"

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

// The magnitudes of one transformed block, scaled by 1/H: for each bin
// √(re² + im²) / H, two bins at a time.
void BlockMagnitudes(const double* a, double* out) {
  for (int k = 0; k < kToneHalf; k += 2) {
    const DoublePair p = LoadPair(a + 2 * k);
    const DoublePair q = LoadPair(a + 2 * k + 2);
    const DoublePair pp = p * p;
    const DoublePair qq = q * q;
    StorePair(out + k, SqrtLanes(FirstLanes(pp, qq) + SecondLanes(pp, qq)) / static_cast<double>(kToneHalf));
  }
}

// Transform blocks whose start lies in one sweep block.
constexpr int kTransformsPerBlock = static_cast<int>(kSweepBlockFrames / kToneBlock);
static_assert(kSweepBlockFrames % kToneBlock == 0, "transform blocks never straddle sweep blocks");

// What the transforms of one sweep block leave: their scaled magnitudes,
// in block order.
struct BlockSpectra {
  int count = 0;
  std::vector<double> magnitudes = std::vector<double>(static_cast<std::size_t>(kTransformsPerBlock) * kToneHalf);
};

}  // namespace

// The spectrum summed over the blocks of every channel, in the order of the
// pass: channel 0's blocks first, each channel's in frame order.
struct ToneSpectrum::Sum {
  std::array<double, kToneHalf> spectrum{};
  std::int64_t blocks = 0;

  void Add(const BlockSpectra& block) {
    for (int b = 0; b < block.count; ++b) {
      const double* magnitudes = block.magnitudes.data() + static_cast<std::ptrdiff_t>(b) * kToneHalf;
      for (int k = 0; k < kToneHalf; k += 2) {
        StorePair(spectrum.data() + k, LoadPair(spectrum.data() + k) + LoadPair(magnitudes + k));
      }
      ++blocks;
    }
  }
};

namespace {

// The transforms of one channel, any block on any thread. In memory their
// magnitudes wait in a ring for the summing stage, which never lets them
// get more than kSweepBlocksAhead blocks ahead; file-backed the stage runs
// alone, in block order, and sums them itself.
// The portable kernels take the FFT's portable path too, so that a whole
// conversion with them runs no AVX2 at all.
Instructions FftWidth(const Kernels& kernels) {
  return kernels.width == KernelWidth::Portable ? Instructions::Sse2 : Instructions::Automatic;
}

class TransformStage final : public SweepStage {
 public:
  TransformStage(ConversionContext& ctx, int channel, ToneSpectrum::Sum* sumHere)
      : SweepStage(Kind::Parallel, {.workingCopy = true}, "tone transforms"), ctx_(ctx), channel_(channel), sumHere_(sumHere) {}

  void Prepare(int workers) override {
    workers_.clear();
    for (int k = 0; k < workers; ++k) workers_.push_back(std::make_unique<Worker>());
    if (sumHere_ != nullptr) ring_.resize(1);
  }

  ResultCode RunBlock(std::int64_t first, std::int64_t end, int worker) override {
    Worker& w = *workers_[static_cast<std::size_t>(worker)];
    BlockSpectra& out = sumHere_ != nullptr ? ring_[0] : ring_[Slot(first)];
    const std::int64_t frames = FrameCount(ctx_);
    const float* x = ctx_.store.WorkingCopyAt(first) + channel_;
    out.count = 0;
    // A block is analysed only while s + N < frames − 1, so the last,
    // partial block is skipped.
    for (std::int64_t s = first; s < end && s + kToneBlock < frames - 1; s += kToneBlock) {
      for (int u = 0; u < kToneBlock; ++u) w.block[static_cast<std::size_t>(u)] = x[2 * (s - first + u)];
      RealFft(kToneBlock, 1, w.block.data(), w.tables, FftWidth(*ctx_.kernels));
      BlockMagnitudes(w.block.data(), out.magnitudes.data() + static_cast<std::ptrdiff_t>(out.count) * kToneHalf);
      ++out.count;
    }
    if (sumHere_ != nullptr) sumHere_->Add(out);
    return kDone;
  }

  const BlockSpectra& Spectra(std::int64_t first) const { return ring_[Slot(first)]; }

 private:
  struct Worker {
    std::vector<double> block = std::vector<double>(kToneBlock);
    RealFftTables tables;
  };
  std::size_t Slot(std::int64_t first) const {
    return static_cast<std::size_t>(first / kSweepBlockFrames % kSweepBlocksAhead);
  }

  ConversionContext& ctx_;
  const int channel_;
  ToneSpectrum::Sum* sumHere_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<BlockSpectra> ring_ = std::vector<BlockSpectra>(kSweepBlocksAhead);
};

// Adds the transforms' magnitudes into the spectrum, block by block in order.
class SumStage final : public SweepStage {
 public:
  SumStage(const TransformStage& transforms, ToneSpectrum::Sum& sum, std::int64_t frames)
      : SweepStage(Kind::Serial, {.workingCopy = true}, "tone sum"), transforms_(transforms), sum_(sum), frames_(frames) {}

  ResultCode Advance(std::int64_t ready, std::int64_t limit) override {
    while (position_ < std::min(ready, limit)) {
      sum_.Add(transforms_.Spectra(position_));
      position_ = std::min(frames_, position_ + kSweepBlockFrames);
    }
    return kDone;
  }
  std::int64_t Reached() const override { return position_; }

 private:
  const TransformStage& transforms_;
  ToneSpectrum::Sum& sum_;
  const std::int64_t frames_;
  std::int64_t position_ = 0;
};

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

ToneSpectrum::ToneSpectrum(ConversionContext& ctx) : ctx_(ctx), sum_(std::make_unique<Sum>()) {}

ToneSpectrum::~ToneSpectrum() = default;

void ToneSpectrum::AddChannel(Sweep& sweep, int channel, SweepStage* input) {
  const std::int64_t frames = FrameCount(ctx_);
  const double units = static_cast<double>(frames);
  if (ctx_.store.Mode() != StoreMode::InMemory) {
    auto& transforms = stages_.emplace_back(std::make_unique<TransformStage>(ctx_, channel, sum_.get()));
    transforms->units = units;
    sweep.Add(*transforms, input);
    return;
  }
  auto transforms = std::make_unique<TransformStage>(ctx_, channel, nullptr);
  auto sum = std::make_unique<SumStage>(*transforms, *sum_, frames);
  sum->units = units;
  sweep.Add(*transforms, input);
  sweep.Add(*sum, transforms.get());
  stages_.push_back(std::move(transforms));
  stages_.push_back(std::move(sum));
}

BandFactors ToneSpectrum::Factors(double fLow, double fHigh) {
  const std::int64_t blocks = sum_->blocks;
  std::array<double, kToneHalf>& spectrum = sum_->spectrum;
  for (double& value : spectrum) {
    value = blocks > 0 ? value / static_cast<double>(blocks) : value * 0.0;
  }
  return FactorsFromSpectrum(spectrum, static_cast<double>(ctx_.store.Format().sampleRate), fLow, fHigh);
}

ResultCode ToneAnalyze(double fLow, double fHigh, ConversionContext& ctx, double& gL, double& gH) {
  gL = 1.0;
  gH = 1.0;
  ToneSpectrum spectrum(ctx);
  for (int c = 0; c < ctx.store.Channels(); ++c) {
    Sweep sweep(ctx);
    spectrum.AddChannel(sweep, c, nullptr);
    if (sweep.Run() != kDone) return kFailed;
  }
  const BandFactors factors = spectrum.Factors(fLow, fHigh);
  gL = factors.low;
  gH = factors.high;
  return kDone;
}

}  // namespace tarvel
