// The AVX-512 kernels (F, BW, DQ and VL): sixteen floats or eight doubles a
// step, masked stores where only slot 0 of a frame may change. Only the
// functions marked with the target below use these instructions. Loads and
// stores are unaligned and no vector lives on the stack by address, so
// nothing assumes a stack aligned beyond 16 bytes.

#include "simd/kernels_x86.h"

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)

// GCC 12's AVX-512 header builds its "undefined" vectors from themselves,
// which its own warnings then report wherever an intrinsic is inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>

#include "simd/sample_rules.h"

// Works in place or buffer to buffer on frames that take two float slots even in mono, where slot
// 1 is left unwritten. Each kernel takes whole blocks first and leaves the same index to a scalar
// loop, which finishes the remaining frames under the rules of sample_rules.h. No state is kept
// here: the scan and the sliding sum read their running values from the caller's struct and write
// them back, so consecutive calls continue one another. The kernels are reached through one
// constant table, and fetching it does not test the processor, so that test has to come before a
// kernel runs.
#define TARVEL_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl")))

namespace tarvel {
namespace {

// Must stay a multiple of 8: ChunkSquares reads 2 * 64 = 128 slots in steps of 16 and would
// otherwise run past the chunk.
constexpr std::int64_t kSumChunk = 64;  // frames whose squares are summed before one bound test
// Bits 0, 2, 4 and so on: the even lanes, which hold slot 0 when a vector is loaded at a frame
// boundary.
constexpr __mmask16 kFirstSlotLanes = 0x5555;

// Slot `Second` of eight frames from `a` and eight from `b`, in frame order.
template <int Second>
TARVEL_AVX512 inline __m512 Slots(__m512 a, __m512 b) {
  // Indices 0 to 15 pick from a, 16 to 31 from b. With Second = 1 they become 1, 3, ... 31, the
  // odd slots. The permute crosses 128-bit lanes, so the result needs no reordering afterwards.
  const __m512i index = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  return _mm512_permutex2var_ps(a, _mm512_add_epi32(index, _mm512_set1_epi32(Second)), b);
}

// Writes the sixteen values of v into slot 0 of sixteen frames at x; slot 1
// is not written.
TARVEL_AVX512 inline void StoreFirstSlots(float* x, __m512 v) {
  // Each value is doubled so that one copy falls on an even lane: v[3] lands in lanes 6 and 7, and
  // the mask lets only lane 6 through. Adding 8 does the same for v[8] to v[15].
  const __m512i low = _mm512_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
  const __m512i high = _mm512_add_epi32(low, _mm512_set1_epi32(8));
  _mm512_mask_storeu_ps(x, kFirstSlotLanes, _mm512_permutexvar_ps(low, v));
  _mm512_mask_storeu_ps(x + 16, kFirstSlotLanes, _mm512_permutexvar_ps(high, v));
}

// Clears the sign bit only, so a NaN stays a NaN and still fails the ordered comparisons made on
// the result.
TARVEL_AVX512 inline __m512 Magnitude(__m512 v) {
  return _mm512_castsi512_ps(_mm512_and_si512(_mm512_castps_si512(v), _mm512_set1_epi32(0x7fffffff)));
}

// The cast leaves the upper half undefined; the insert then overwrites all of it.
TARVEL_AVX512 inline __m512 Join(__m256 low, __m256 high) {
  return _mm512_insertf32x8(_mm512_castps256_ps512(low), high, 1);
}

// ---- raw frames and floats

TARVEL_AVX512 void ToFloats(const std::int16_t* raw, float* working, std::int64_t frames, int channels) {
  std::int64_t i = 0;
  if (channels == 2) {
    // Stereo raw samples are interleaved just like the working slots, so 16 of them go straight
    // across as eight frames.
    for (; i + 8 <= frames; i += 8) {
      const __m512i s = _mm512_cvtepi16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(raw + 2 * i)));
      _mm512_storeu_ps(working + 2 * i, _mm512_cvtepi32_ps(s));
    }
  } else {
    // Mono raw samples are packed one per frame while the working side keeps its stride of two,
    // hence the spread into slot 0.
    for (; i + 16 <= frames; i += 16) {
      const __m512i s = _mm512_cvtepi16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(raw + i)));
      StoreFirstSlots(working + 2 * i, _mm512_cvtepi32_ps(s));
    }
  }
  // Continues where the blocks stopped: of 21 mono frames, 16 are done above and 5 here.
  for (; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) working[2 * i + c] = static_cast<float>(raw[channels * i + c]);
  }
}

// SampleFromWorking of sixteen values (see the AVX2 version).
TARVEL_AVX512 inline __m256i Samples(__m512 v) {
  // The clamp has to precede the conversion. 40000 becomes 32767 and -40000 becomes -32767,
  // whereas a float too large for 32 bits would convert to 0x80000000, whose low half is 0.
  const __m512 c = _mm512_max_ps(_mm512_min_ps(v, _mm512_set1_ps(32767.0f)), _mm512_set1_ps(-32767.0f));
  // The NaN test looks at v, not c, because min has already replaced a NaN with 32767.
  const __m512i whole = _mm512_cvttps_epi32(_mm512_maskz_mov_ps(_mm512_cmp_ps_mask(v, v, _CMP_ORD_Q), c));
  // This narrowing keeps the low 16 bits without saturating, which is exact only because the
  // values are already clamped.
  return _mm512_cvtepi32_epi16(whole);
}

TARVEL_AVX512 void ToSamples(const float* working, std::int16_t* raw, std::int64_t frames, int channels) {
  std::int64_t i = 0;
  if (channels == 2) {
    for (; i + 8 <= frames; i += 8) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(raw + 2 * i), Samples(_mm512_loadu_ps(working + 2 * i)));
    }
  } else {
    for (; i + 16 <= frames; i += 16) {
      const __m512 v = Slots<0>(_mm512_loadu_ps(working + 2 * i), _mm512_loadu_ps(working + 2 * i + 16));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(raw + i), Samples(v));
    }
  }
  for (; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) raw[channels * i + c] = SampleFromWorking(working[2 * i + c]);
  }
}

// ---- the measurement's scan

// The lanes that are a whole number of magnitude ≤ 65536 (not NaN: it
// never equals itself converted back).
TARVEL_AVX512 inline __mmask16 SmallWhole(__m512 v) {
  // 3.5 comes back as 3 and fails the equality. Values beyond 32 bits come back as -2147483648,
  // which could equal only that same input, and the magnitude test rejects it.
  const __m512 back = _mm512_cvtepi32_ps(_mm512_cvttps_epi32(v));
  return _mm512_cmp_ps_mask(back, v, _CMP_EQ_OQ) &
         _mm512_cmp_ps_mask(Magnitude(v), _mm512_set1_ps(kSmallWholeLimit), _CMP_LE_OQ);
}

TARVEL_AVX512 void ScanFrames(const float* x, std::uint16_t* envelope, std::int64_t frames, int channels,
                              FrameScan& s) {
  // Starting from the values in s, not from zero, lets a scan be split over several calls.
  __m512 peak = _mm512_set1_ps(s.peak);
  __m512 top = _mm512_set1_ps(s.hi);
  __m512 bottom = _mm512_set1_ps(s.lo);
  __mmask16 whole = 0xFFFF;
  std::int64_t i = 0;
  for (; i + 16 <= frames; i += 16) {
    const __m512 a = _mm512_loadu_ps(x + 2 * i);
    const __m512 b = _mm512_loadu_ps(x + 2 * i + 16);
    __m512 m;
    if (channels == 2) {
      // The running value goes last because max and min return their second operand when either is
      // NaN; swapped, one NaN sample would replace the extreme found so far.
      top = _mm512_max_ps(a, _mm512_max_ps(b, top));
      bottom = _mm512_min_ps(a, _mm512_min_ps(b, bottom));
      whole &= SmallWhole(a) & SmallWhole(b);
      m = _mm512_max_ps(Magnitude(Slots<0>(a, b)), Magnitude(Slots<1>(a, b)));
    } else {
      const __m512 v = Slots<0>(a, b);
      top = _mm512_max_ps(v, top);
      bottom = _mm512_min_ps(v, bottom);
      whole &= SmallWhole(v);
      m = Magnitude(v);
    }
    peak = _mm512_max_ps(m, peak);
    // Limiting comes before narrowing: 70000 is stored as 65535, while its low 16 bits alone would
    // give 4464.
    const __m512i e = _mm512_cvttps_epi32(_mm512_min_ps(m, _mm512_set1_ps(65535.0f)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(envelope + i), _mm512_cvtepi32_epi16(e));
  }
  // The lanes are folded into s before the scalar loop, which updates s directly; folding
  // afterwards would overwrite what it found.
  s.peak = _mm512_reduce_max_ps(peak);
  s.hi = _mm512_reduce_max_ps(top);
  s.lo = _mm512_reduce_min_ps(bottom);
  // Once false, whole stays false through later blocks and calls.
  s.whole = s.whole && whole == 0xFFFF;
  for (; i < frames; ++i) {
    float a = std::fabs(x[2 * i]);
    if (channels == 2) a = std::max(a, std::fabs(x[2 * i + 1]));
    for (int c = 0; c < channels; ++c) {
      const float v = x[2 * i + c];
      s.hi = std::max(s.hi, v);
      s.lo = std::min(s.lo, v);
      s.whole = s.whole && IsSmallWhole(v);
    }
    envelope[i] = EnvelopeValue(a);
    s.peak = std::max(s.peak, a);
  }
}

// ---- the measurement's sliding sum

// Σ x² over the used slots of kSumChunk frames, exactly, in integers.
TARVEL_AVX512 std::int64_t ChunkSquares(const float* x, int channels) {
  __m512i sum = _mm512_setzero_si512();
  for (std::int64_t k = 0; k < 2 * kSumChunk; k += 16) {
    const __m512i v = _mm512_cvttps_epi32(_mm512_loadu_ps(x + k));
    // The multiply reads the low 32 bits of each 64-bit lane as signed and yields 64 bits, so even
    // 65536 squared fits. The conversion truncates, so the sum is exact only for whole samples.
    sum = _mm512_add_epi64(sum, _mm512_mul_epi32(v, v));  // slot 0 of each frame
    if (channels == 2) {
      // Brings slot 1 into the low half. The shift fills with zeros, but the multiply takes the
      // sign from bit 31, so -3 still gives 9.
      const __m512i odd = _mm512_srli_epi64(v, 32);
      sum = _mm512_add_epi64(sum, _mm512_mul_epi32(odd, odd));
    }
  }
  return _mm512_reduce_add_epi64(sum);
}

// Order matters here: largest is compared after each slot's square is added and its lagging square
// removed, not in between. With sum and largest at 100, a new 6 and an old 8 give 100 + 36 - 64 =
// 72, and largest stays 100.
inline void SlideSerial(WholeSum& s, const float* cur, const float* lag, std::int64_t frames, int channels) {
  for (std::int64_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      const auto x = static_cast<std::int64_t>(static_cast<std::int32_t>(cur[2 * i + c]));
      s.sum += x * x;
      if (lag != nullptr) {
        const auto y = static_cast<std::int64_t>(static_cast<std::int32_t>(lag[2 * i + c]));
        s.sum -= y * y;
      }
      s.largest = std::max(s.largest, s.sum);
    }
  }
}

// A chunk at a time, with the bound of the AVX2 version.
TARVEL_AVX512 void SlideWhole(WholeSum& s, const float* cur, const float* lag, std::int64_t frames, int channels) {
  std::int64_t i = 0;
  for (; i + kSumChunk <= frames; i += kSumChunk) {
    const std::int64_t grow = ChunkSquares(cur + 2 * i, channels);
    if (lag == nullptr) {
      s.sum += grow;
      s.largest = std::max(s.largest, s.sum);
    } else if (s.sum + grow <= s.largest) {
      // With sum 1000, grow 200 and largest 1500, no step can pass 1200, so only the final sum is
      // needed.
      s.sum += grow - ChunkSquares(lag + 2 * i, channels);
    } else {
      // With sum 1400 the bound is 1600, so a new largest is possible and only the exact order of
      // steps can tell.
      SlideSerial(s, cur + 2 * i, lag + 2 * i, kSumChunk, channels);
    }
  }
  // Handles the last 0 to 63 frames. A null lag is passed on as null, since an offset added to it
  // would make SlideSerial read from it.
  SlideSerial(s, cur + 2 * i, lag == nullptr ? nullptr : lag + 2 * i, frames - i, channels);
}

// ---- gains

// TruncToSampleRange of eight products (see the AVX2 version).
TARVEL_AVX512 inline __m256 TruncToSamples(__m512d y) {
  const __m512d top = _mm512_set1_pd(kSampleFullScale);
  __m512d c = _mm512_max_pd(_mm512_min_pd(y, top), _mm512_sub_pd(_mm512_setzero_pd(), top));
  // Tests y because min has already turned a NaN in c into the upper bound.
  c = _mm512_maskz_mov_pd(_mm512_cmp_pd_mask(y, y, _CMP_ORD_Q), c);
  // Truncation happens in double, before narrowing: 9.9999999999 gives 9, but as a float it would
  // first round to 10.
  return _mm512_cvtpd_ps(_mm512_roundscale_pd(c, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
}

// The gains of eight frames. Eight loads measured faster than one gather.
TARVEL_AVX512 inline __m512d Gains(const double* gains, const std::uint16_t* e) {
  // The envelope value is the index and is not checked, so gains needs an entry for every value e
  // can hold, at most 65535.
  return _mm512_setr_pd(gains[e[0]], gains[e[1]], gains[e[2]], gains[e[3]], gains[e[4]], gains[e[5]], gains[e[6]],
                        gains[e[7]]);
}

// Stereo: eight frames, sixteen slots, two products per gain.
TARVEL_AVX512 inline void GainStereo(float* x, __m512d g) {
  // Each gain is doubled so both slots of a frame get the same one: gain 3 meets slots 6 and 7.
  const __m512i low = _mm512_setr_epi64(0, 0, 1, 1, 2, 2, 3, 3);
  const __m512i high = _mm512_setr_epi64(4, 4, 5, 5, 6, 6, 7, 7);
  // The product is formed in double, as in the callers' scalar loops, so a frame's result does not
  // depend on whether it falls in a block or in the remainder.
  const __m256 a = TruncToSamples(_mm512_mul_pd(_mm512_cvtps_pd(_mm256_loadu_ps(x)), _mm512_permutexvar_pd(low, g)));
  const __m256 b =
      TruncToSamples(_mm512_mul_pd(_mm512_cvtps_pd(_mm256_loadu_ps(x + 8)), _mm512_permutexvar_pd(high, g)));
  _mm512_storeu_ps(x, Join(a, b));
}

// Mono: sixteen frames, gains g0 for the first eight and g1 for the rest.
TARVEL_AVX512 inline void GainMono(float* x, __m512d g0, __m512d g1) {
  const __m512 v = Slots<0>(_mm512_loadu_ps(x), _mm512_loadu_ps(x + 16));
  const __m256 a = TruncToSamples(_mm512_mul_pd(_mm512_cvtps_pd(_mm512_castps512_ps256(v)), g0));
  const __m256 b = TruncToSamples(_mm512_mul_pd(_mm512_cvtps_pd(_mm512_extractf32x8_ps(v, 1)), g1));
  StoreFirstSlots(x, Join(a, b));
}

TARVEL_AVX512 void GainByEnvelope(const double* gains, const std::uint16_t* e, float* x, std::int64_t frames,
                                  int channels) {
  std::int64_t i = 0;
  if (channels == 2) {
    for (; i + 8 <= frames; i += 8) GainStereo(x + 2 * i, Gains(gains, e + i));
  } else {
    for (; i + 16 <= frames; i += 16) GainMono(x + 2 * i, Gains(gains, e + i), Gains(gains, e + i + 8));
  }
  for (; i < frames; ++i) {
    const double g = gains[e[i]];
    for (int c = 0; c < channels; ++c) x[2 * i + c] = TruncToSampleRange(static_cast<double>(x[2 * i + c]) * g);
  }
}

TARVEL_AVX512 void GainFlat(double gain, float* x, std::int64_t frames, int channels) {
  const __m512d g = _mm512_set1_pd(gain);
  std::int64_t i = 0;
  if (channels == 2) {
    // All lanes of g are equal, so the permutes inside GainStereo change nothing and the helper
    // serves here as well.
    for (; i + 8 <= frames; i += 8) GainStereo(x + 2 * i, g);
  } else {
    for (; i + 16 <= frames; i += 16) GainMono(x + 2 * i, g, g);
  }
  for (; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) x[2 * i + c] = TruncToSampleRange(static_cast<double>(x[2 * i + c]) * gain);
  }
}

// ---- the repair's scaling

TARVEL_AVX512 inline __m512 Scaled(__m512 v, __m512d k) {
  // Unlike the gains, this neither clamps nor truncates: fractions and values beyond the sample
  // range survive, rounded to float after the double product.
  const __m256 low = _mm512_cvtpd_ps(_mm512_mul_pd(_mm512_cvtps_pd(_mm512_castps512_ps256(v)), k));
  const __m256 high = _mm512_cvtpd_ps(_mm512_mul_pd(_mm512_cvtps_pd(_mm512_extractf32x8_ps(v, 1)), k));
  return Join(low, high);
}

TARVEL_AVX512 void Scale(double k, float* x, std::int64_t frames, int channels) {
  const __m512d factor = _mm512_set1_pd(k);
  std::int64_t i = 0;
  if (channels == 2) {
    for (; i + 8 <= frames; i += 8) _mm512_storeu_ps(x + 2 * i, Scaled(_mm512_loadu_ps(x + 2 * i), factor));
  } else {
    for (; i + 16 <= frames; i += 16) {
      StoreFirstSlots(x + 2 * i, Scaled(Slots<0>(_mm512_loadu_ps(x + 2 * i), _mm512_loadu_ps(x + 2 * i + 16)), factor));
    }
  }
  for (; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) x[2 * i + c] = static_cast<float>(static_cast<double>(x[2 * i + c]) * k);
  }
}

// ---- the limiter's count

// AmplitudeBin of eight values (see the AVX2 version).
TARVEL_AVX512 inline __m256i EightBins(__m256 v) {
  const __m512d m = _mm512_abs_pd(_mm512_cvtps_pd(v));
  // 16384 gives 16383.5 and so bin 16383; 32768 and anything larger give 32767. Each count table
  // therefore needs 32768 entries.
  return _mm512_cvttpd_epi32(_mm512_min_pd(_mm512_mul_pd(m, _mm512_set1_pd(32767.0 / 32768.0)), _mm512_set1_pd(32767.0)));
}

TARVEL_AVX512 void CountAmplitudes(const float* x, std::int64_t frames, int channels, std::uint32_t* counts0,
                                   std::uint32_t* counts1) {
  std::int64_t i = 0;
  // The bins go through memory so the counters are raised one by one; two equal bins in a block
  // then both count.
  std::int32_t bins[16];
  if (channels == 2) {
    for (; i + 8 <= frames; i += 8) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(bins), EightBins(_mm256_loadu_ps(x + 2 * i)));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(bins + 8), EightBins(_mm256_loadu_ps(x + 2 * i + 8)));
      for (int k = 0; k < 16; k += 2) {
        ++counts0[bins[k]];
        ++counts1[bins[k + 1]];
      }
    }
  } else {
    for (; i + 16 <= frames; i += 16) {
      const __m512 v = Slots<0>(_mm512_loadu_ps(x + 2 * i), _mm512_loadu_ps(x + 2 * i + 16));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(bins), EightBins(_mm512_castps512_ps256(v)));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(bins + 8), EightBins(_mm512_extractf32x8_ps(v, 1)));
      // Mono blocks split their frames between the tables, eight to each, while the remainder goes
      // to counts0 alone. The mono count is thus the sum of both, and counts1 must be writable in
      // mono too.
      for (int k = 0; k < 16; k += 2) {
        ++counts0[bins[k]];
        ++counts1[bins[k + 1]];
      }
    }
  }
  for (; i < frames; ++i) {
    ++counts0[AmplitudeBin(x[2 * i])];
    if (channels == 2) ++counts1[AmplitudeBin(x[2 * i + 1])];
  }
}

// ---- the repair's skim

TARVEL_AVX512 std::int64_t QuietFrames(const float* x, std::int64_t frames, int channel, float threshold) {
  const __m512 limit = _mm512_set1_ps(threshold);
  // Shifting 0x5555 left by one gives 0xAAAA, the lanes of slot 1; the other channel's lanes are
  // ignored.
  const __mmask16 lanes = channel == 0 ? kFirstSlotLanes : static_cast<__mmask16>(kFirstSlotLanes << 1);
  std::int64_t j = 0;
  for (; j + 16 <= frames; j += 16) {
    const __mmask16 a = _mm512_cmp_ps_mask(Magnitude(_mm512_loadu_ps(x + 2 * j)), limit, _CMP_LT_OQ);
    const __mmask16 b = _mm512_cmp_ps_mask(Magnitude(_mm512_loadu_ps(x + 2 * j + 16)), limit, _CMP_LT_OQ);
    // Leaves j at the start of the block holding the first frame not below the threshold, and the
    // scalar loop finds it exactly. If that is frame 37, the blocks stop at 32 and the loop walks
    // on to 37. A NaN fails both comparisons and ends the run.
    if ((a & b & lanes) != lanes) break;
  }
  while (j < frames && std::fabs(x[2 * j + channel]) < threshold) ++j;
  return j;
}

// The entries are matched by position, so their order must follow the fields of Kernels.
constexpr Kernels kAvx512{
    KernelWidth::Avx512, "avx512", ToFloats, ToSamples, ScanFrames,      SlideWhole,
    GainByEnvelope,      GainFlat, Scale,    CountAmplitudes, QuietFrames,
};

}  // namespace

const Kernels* Avx512Kernels() { return &kAvx512; }

}  // namespace tarvel

#else

namespace tarvel {
const Kernels* Avx512Kernels() { return nullptr; }
}  // namespace tarvel

#endif
