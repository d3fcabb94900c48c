#pragma once
// The per-sample loops of the passes whose samples do not depend on one
// another, in one portable version and in AVX2 and AVX-512 versions. Every
// version gives the same bytes as the portable one (lane by lane the same
// IEEE operations, no contraction, sums only where they are exact), so which
// one runs changes speed, never a result.
//
// The widest version the processor runs is chosen once per process
// (ChosenKernels) and handed to a conversion in its context; nothing else
// picks a version, so tests and benchmarks can run any of them through a
// whole conversion by handing that one in instead.
//
// Frames are two float slots (the working copy's layout); with one channel
// slot 1 is neither read for a result nor changed.

#include <cstdint>
#include <vector>

namespace tarvel {

enum class KernelWidth { Portable, Avx2, Avx512 };

// Largest magnitude of a "small whole number" (see FrameScan::whole).
inline constexpr float kSmallWholeLimit = 65536.0f;

// What a scan of frames finds besides the envelope.
struct FrameScan {
  float peak = 0.0f;   // largest magnitude seen
  float hi = 0.0f;     // largest slot value seen
  float lo = 0.0f;     // smallest slot value seen
  bool whole = true;   // every used slot a whole number of magnitude ≤ 65536
};

// A running sum of squares and its largest value after any sample, in
// integers: the exact values of the double chain while those stay whole
// numbers below 2^53.
struct WholeSum {
  std::int64_t sum = 0;
  std::int64_t largest = 0;
};

struct Kernels {
  KernelWidth width;
  const char* name;

  // working slot c of frame i = raw sample c of frame i (raw frames packed,
  // `channels` samples each), exactly.
  void (*toFloats)(const std::int16_t* raw, float* working, std::int64_t frames, int channels);
  // raw sample = SampleFromWorking(slot): truncated, clamped to ±32767,
  // NaN to 0.
  void (*toSamples)(const float* working, std::int16_t* raw, std::int64_t frames, int channels);
  // envelope[i] = EnvelopeValue(largest |slot| of frame i); `scan` taken
  // further from its values on entry. For inputs without NaN every version
  // finds the same values (the sign of a zero hi or lo aside).
  void (*scanFrames)(const float* x, std::uint16_t* envelope, std::int64_t frames, int channels, FrameScan& scan);
  // For every sample in channel order: sum += x² (− y², y the sample of
  // `lagging`, when not null); largest = max(largest, sum). Every used slot
  // must be a small whole number (FrameScan::whole).
  void (*slideWhole)(WholeSum& s, const float* current, const float* lagging, std::int64_t frames, int channels);
  // slot = TruncToSampleRange(slot · gains[envelope[i]]), the same gain for
  // both slots of a frame.
  void (*gainByEnvelope)(const double* gains, const std::uint16_t* envelope, float* x, std::int64_t frames,
                         int channels);
  // slot = TruncToSampleRange(slot · gain).
  void (*gainFlat)(double gain, float* x, std::int64_t frames, int channels);
  // slot = float(slot · k), rounded to nearest.
  void (*scale)(double k, float* x, std::int64_t frames, int channels);
  // Adds one to AmplitudeBin(slot) of every used slot, into one of the two
  // tables (which one is the version's choice: only their sum counts).
  void (*countAmplitudes)(const float* x, std::int64_t frames, int channels, std::uint32_t* counts0,
                          std::uint32_t* counts1);
  // How many frames from the first have |slot `channel`| < threshold (a
  // NaN is not), stopping at the first that has not.
  std::int64_t (*quietFrames)(const float* x, std::int64_t frames, int channel, float threshold);
};

const Kernels& PortableKernels();
// The widest version this processor (and its operating system) runs,
// chosen on the first call.
const Kernels& ChosenKernels();
// Every version this processor runs, the portable one first.
std::vector<const Kernels*> KernelsHere();

// Whether this processor runs 256-bit AVX2 code (the FFT asks).
bool ProcessorHasAvx2();

}  // namespace tarvel
