/*
 * Holds the plain C++ version of the per-sample loops and decides which versions this processor
 * can run. The loops are templates on the channel count, so the inner loop has a fixed length; the
 * Portable functions turn the run-time count into a template argument and fill the kPortable
 * table. KernelsHere lists the usable tables from narrow to wide, and ChosenKernels keeps the
 * last. Working frames take two slots even for one channel, while raw frames are packed.
 */
#include "simd/kernels.h"

#include <algorithm>
#include <cmath>

#include "simd/kernels_x86.h"
#include "simd/sample_rules.h"

namespace tarvel {
namespace {

template <int C>
void ToFloats(const std::int16_t* raw, float* working, std::int64_t frames) {
  for (std::int64_t i = 0; i < frames; ++i) {
    // Frame 3 goes from raw[3] to working[6] with one channel, and from raw[6] and raw[7] to
    // working[6] and working[7] with two. A float holds every 16-bit value exactly.
    for (int c = 0; c < C; ++c) working[2 * i + c] = static_cast<float>(raw[C * i + c]);
  }
}

template <int C>
void ToSamples(const float* working, std::int16_t* raw, std::int64_t frames) {
  for (std::int64_t i = 0; i < frames; ++i) {
    for (int c = 0; c < C; ++c) raw[C * i + c] = SampleFromWorking(working[2 * i + c]);
  }
}

template <int C>
void Scan(const float* x, std::uint16_t* envelope, std::int64_t frames, FrameScan& s) {
  for (std::int64_t i = 0; i < frames; ++i) {
    float a = std::fabs(x[2 * i]);
    // The louder channel decides for the frame: slots of -300 and 200 give 300.
    if constexpr (C == 2) a = std::max(a, std::fabs(x[2 * i + 1]));
    for (int c = 0; c < C; ++c) {
      const float v = x[2 * i + c];
      // The running value stands first on purpose: std::max and std::min return their first
      // argument when the comparison is false, so a NaN leaves hi, lo and peak unchanged. Swapped
      // arguments would let it in.
      s.hi = std::max(s.hi, v);
      s.lo = std::min(s.lo, v);
      s.whole = s.whole && IsSmallWhole(v);
    }
    envelope[i] = EnvelopeValue(a);
    s.peak = std::max(s.peak, a);
  }
}

template <int C, bool Lagging>
void Slide(WholeSum& s, const float* cur, const float* lag, std::int64_t frames) {
  for (std::int64_t i = 0; i < frames; ++i) {
    for (int c = 0; c < C; ++c) {
      // Widened before squaring, since 65536 squared is 2^32 and does not fit in 32 bits. The cast
      // to an integer loses nothing only because the slots are small whole numbers.
      const auto x = static_cast<std::int64_t>(static_cast<std::int32_t>(cur[2 * i + c]));
      s.sum += x * x;
      if constexpr (Lagging) {
        const auto y = static_cast<std::int64_t>(static_cast<std::int32_t>(lag[2 * i + c]));
        s.sum -= y * y;
      }
      // Taken after the subtraction and for each sample, not each frame. From a sum of 100, a new
      // 3 and a lagging 5 give 100 + 9 - 25 = 84, and the 109 in between is not recorded.
      s.largest = std::max(s.largest, s.sum);
    }
  }
}

template <int C>
void GainByEnvelope(const double* gains, const std::uint16_t* envelope, float* x, std::int64_t frames) {
  for (std::int64_t i = 0; i < frames; ++i) {
    // The table is indexed without a check, so gains needs an entry for every value the envelope
    // holds.
    const double g = gains[envelope[i]];
    for (int c = 0; c < C; ++c) x[2 * i + c] = TruncToSampleRange(static_cast<double>(x[2 * i + c]) * g);
  }
}

template <int C>
void GainFlat(double g, float* x, std::int64_t frames) {
  for (std::int64_t i = 0; i < frames; ++i) {
    for (int c = 0; c < C; ++c) x[2 * i + c] = TruncToSampleRange(static_cast<double>(x[2 * i + c]) * g);
  }
}

template <int C>
void Scale(double k, float* x, std::int64_t frames) {
  for (std::int64_t i = 0; i < frames; ++i) {
    // Unlike the two gain loops this neither truncates nor limits the range: 3 times 0.5 stays
    // 1.5. The product is formed in double and rounded once, on the way to float.
    for (int c = 0; c < C; ++c) x[2 * i + c] = static_cast<float>(static_cast<double>(x[2 * i + c]) * k);
  }
}

// Two tables, so that a run of equal bins does not wait on one counter.
template <int C>
void CountAmplitudes(const float* x, std::int64_t frames, std::uint32_t* counts0, std::uint32_t* counts1) {
  for (std::int64_t i = 0; i < frames; ++i) {
    if constexpr (C == 2) {
      ++counts0[AmplitudeBin(x[2 * i])];
      ++counts1[AmplitudeBin(x[2 * i + 1])];
    } else {
      // One channel alternates by frame, even frames into counts0 and odd ones into counts1, so
      // neither table means anything without the other.
      ++(i % 2 == 0 ? counts0 : counts1)[AmplitudeBin(x[2 * i])];
    }
  }
}

void PortableToFloats(const std::int16_t* raw, float* working, std::int64_t frames, int channels) {
  // Here and in the wrappers below, any count other than 1 is taken as 2, so callers must pass 1
  // or 2.
  channels == 1 ? ToFloats<1>(raw, working, frames) : ToFloats<2>(raw, working, frames);
}
void PortableToSamples(const float* working, std::int16_t* raw, std::int64_t frames, int channels) {
  channels == 1 ? ToSamples<1>(working, raw, frames) : ToSamples<2>(working, raw, frames);
}
void PortableScan(const float* x, std::uint16_t* envelope, std::int64_t frames, int channels, FrameScan& s) {
  channels == 1 ? Scan<1>(x, envelope, frames, s) : Scan<2>(x, envelope, frames, s);
}
void PortableSlide(WholeSum& s, const float* cur, const float* lag, std::int64_t frames, int channels) {
  // A null lag selects the loop compiled without the subtraction, which never reads the pointer.
  if (lag == nullptr) {
    channels == 1 ? Slide<1, false>(s, cur, lag, frames) : Slide<2, false>(s, cur, lag, frames);
  } else {
    channels == 1 ? Slide<1, true>(s, cur, lag, frames) : Slide<2, true>(s, cur, lag, frames);
  }
}
void PortableGainByEnvelope(const double* gains, const std::uint16_t* envelope, float* x, std::int64_t frames,
                            int channels) {
  channels == 1 ? GainByEnvelope<1>(gains, envelope, x, frames) : GainByEnvelope<2>(gains, envelope, x, frames);
}
void PortableGainFlat(double g, float* x, std::int64_t frames, int channels) {
  channels == 1 ? GainFlat<1>(g, x, frames) : GainFlat<2>(g, x, frames);
}
void PortableScale(double k, float* x, std::int64_t frames, int channels) {
  channels == 1 ? Scale<1>(k, x, frames) : Scale<2>(k, x, frames);
}
void PortableCount(const float* x, std::int64_t frames, int channels, std::uint32_t* counts0, std::uint32_t* counts1) {
  channels == 1 ? CountAmplitudes<1>(x, frames, counts0, counts1) : CountAmplitudes<2>(x, frames, counts0, counts1);
}
std::int64_t PortableQuiet(const float* x, std::int64_t frames, int channel, float threshold) {
  // The count is also the index of the first frame that is not quiet. It equals frames when all
  // are quiet, and the bound is tested before the slot is read.
  std::int64_t j = 0;
  while (j < frames && std::fabs(x[2 * j + channel]) < threshold) ++j;
  return j;
}

// The entries must follow the member order of Kernels. PortableGainFlat and PortableScale have the
// same signature, so swapping them would compile and change results silently.
constexpr Kernels kPortable{
    KernelWidth::Portable, "portable",  PortableToFloats, PortableToSamples, PortableScan,
    PortableSlide,         PortableGainByEnvelope,        PortableGainFlat,  PortableScale,
    PortableCount,         PortableQuiet,
};

// Whether this processor, and an operating system that saves its registers,
// runs a version (libgcc's check includes the operating system's part).
bool ProcessorRuns(KernelWidth width) {
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
  __builtin_cpu_init();  // in case a constructor calls us before the runtime's own
  switch (width) {
    case KernelWidth::Portable:
      return true;
    case KernelWidth::Avx2:
      return __builtin_cpu_supports("avx2") != 0;
    case KernelWidth::Avx512:
      // The AVX-512 table needs all four extensions together; a processor with only some of them
      // falls back to a narrower version.
      return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
             __builtin_cpu_supports("avx512dq") != 0 && __builtin_cpu_supports("avx512vl") != 0;
  }
  return false;
#else
  // Other compilers and processors get the portable version alone, and ProcessorHasAvx2 answers
  // false there.
  return width == KernelWidth::Portable;
#endif
}

}  // namespace

const Kernels& PortableKernels() { return kPortable; }

std::vector<const Kernels*> KernelsHere() {
  // The portable table makes the list non-empty, and the order of the additions matters:
  // ChosenKernels takes the last entry as the widest.
  std::vector<const Kernels*> here{&kPortable};
  if (const Kernels* avx2 = Avx2Kernels(); avx2 != nullptr && ProcessorRuns(KernelWidth::Avx2)) here.push_back(avx2);
  if (const Kernels* avx512 = Avx512Kernels(); avx512 != nullptr && ProcessorRuns(KernelWidth::Avx512)) {
    here.push_back(avx512);
  }
  return here;
}

// Chosen once: the processor does not change under a running program, and
// a constant chosen at the first call is no state any caller can disturb.
const Kernels& ChosenKernels() {
  // The pointer is copied out of the temporary list, so it stays valid after the list is gone.
  // Initialization of a local static is thread-safe, so concurrent first calls agree.
  static const Kernels* const chosen = KernelsHere().back();
  return *chosen;
}

// Tells only what the processor runs, not whether Avx2Kernels returns a table.
bool ProcessorHasAvx2() {
  static const bool avx2 = ProcessorRuns(KernelWidth::Avx2);
  return avx2;
}

}  // namespace tarvel
