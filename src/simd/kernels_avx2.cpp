// The AVX2 kernels: eight floats or four doubles a step. Only the functions
// marked with the target below use AVX2, so the rest of the program stays
// runnable everywhere. Loads and stores are unaligned and no vector lives on
// the stack by address, so nothing assumes a stack aligned beyond 16 bytes.

#include "simd/kernels_x86.h"

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)

#include <immintrin.h>

#include <algorithm>
#include <cmath>

#include "simd/sample_rules.h"

#define TARVEL_AVX2 __attribute__((target("avx2")))

namespace tarvel {
namespace {

constexpr std::int64_t kSumChunk = 64;  // frames whose squares are summed before one bound test

// Slot 0 of four frames from `a` and four from `b`, in frame order.
TARVEL_AVX2 inline __m256 FirstSlots(__m256 a, __m256 b) {
  const __m256 mixed = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));  // frames 0 1 4 5 | 2 3 6 7
  return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(mixed), _MM_SHUFFLE(3, 1, 2, 0)));
}
TARVEL_AVX2 inline __m256 SecondSlots(__m256 a, __m256 b) {
  const __m256 mixed = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
  return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(mixed), _MM_SHUFFLE(3, 1, 2, 0)));
}

// Writes the eight values of v into slot 0 of eight frames at x; slot 1
// keeps what it holds.
TARVEL_AVX2 inline void StoreFirstSlots(float* x, __m256 v) {
  const __m256 low = _mm256_permutevar8x32_ps(v, _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
  const __m256 high = _mm256_permutevar8x32_ps(v, _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7));
  _mm256_storeu_ps(x, _mm256_blend_ps(_mm256_loadu_ps(x), low, 0x55));
  _mm256_storeu_ps(x + 8, _mm256_blend_ps(_mm256_loadu_ps(x + 8), high, 0x55));
}

TARVEL_AVX2 inline __m256 Magnitude(__m256 v) {
  return _mm256_and_ps(v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)));
}

TARVEL_AVX2 inline float Largest(__m256 v) {
  __m128 m = _mm_max_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
  m = _mm_max_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 0, 3, 2)));
  m = _mm_max_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtss_f32(m);
}
TARVEL_AVX2 inline float Smallest(__m256 v) {
  __m128 m = _mm_min_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
  m = _mm_min_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 0, 3, 2)));
  m = _mm_min_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtss_f32(m);
}

// ---- raw frames and floats

TARVEL_AVX2 void ToFloats(const std::int16_t* raw, float* working, std::int64_t frames, int channels) {
  std::int64_t i = 0;
  if (channels == 2) {
    for (; i + 4 <= frames; i += 4) {
      const __m256i s = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + 2 * i)));
      _mm256_storeu_ps(working + 2 * i, _mm256_cvtepi32_ps(s));
    }
  } else {
    for (; i + 8 <= frames; i += 8) {
      const __m256i s = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + i)));
      StoreFirstSlots(working + 2 * i, _mm256_cvtepi32_ps(s));
    }
  }
  for (; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) working[2 * i + c] = static_cast<float>(raw[channels * i + c]);
  }
}

// SampleFromWorking of eight values: min and max pick the bounds as its
// comparisons do, a NaN lane is masked to 0, the rest truncates.
TARVEL_AVX2 inline __m256i Samples(__m256 v) {
  const __m256 c = _mm256_max_ps(_mm256_min_ps(v, _mm256_set1_ps(32767.0f)), _mm256_set1_ps(-32767.0f));
  return _mm256_cvttps_epi32(_mm256_and_ps(c, _mm256_cmp_ps(v, v, _CMP_ORD_Q)));
}

TARVEL_AVX2 void ToSamples(const float* working, std::int16_t* raw, std::int64_t frames, int channels) {
  std::int64_t i = 0;
  if (channels == 2) {
    for (; i + 8 <= frames; i += 8) {
      const __m256i a = Samples(_mm256_loadu_ps(working + 2 * i));
      const __m256i b = Samples(_mm256_loadu_ps(working + 2 * i + 8));
      const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), _MM_SHUFFLE(3, 1, 2, 0));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(raw + 2 * i), packed);
    }
  } else {
    for (; i + 8 <= frames; i += 8) {
      const __m256i s = Samples(FirstSlots(_mm256_loadu_ps(working + 2 * i), _mm256_loadu_ps(working + 2 * i + 8)));
      const __m128i packed = _mm_packs_epi32(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(raw + i), packed);
    }
  }
  for (; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) raw[channels * i + c] = SampleFromWorking(working[2 * i + c]);
  }
}

// ---- the measurement's scan

// All ones in the lanes that are not a whole number of magnitude ≤ 65536
// (NaN included: it never equals itself converted back).
TARVEL_AVX2 inline __m256 NotSmallWhole(__m256 v) {
  const __m256 back = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(v));
  const __m256 whole = _mm256_and_ps(_mm256_cmp_ps(back, v, _CMP_EQ_OQ),
                                     _mm256_cmp_ps(Magnitude(v), _mm256_set1_ps(kSmallWholeLimit), _CMP_LE_OQ));
  return _mm256_xor_ps(whole, _mm256_castsi256_ps(_mm256_set1_epi32(-1)));
}

// Eight frame magnitudes as envelope values.
TARVEL_AVX2 inline void StoreEnvelope(std::uint16_t* envelope, __m256 m) {
  const __m256i v = _mm256_cvttps_epi32(_mm256_min_ps(m, _mm256_set1_ps(65535.0f)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(envelope),
                   _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
}

TARVEL_AVX2 void ScanFrames(const float* x, std::uint16_t* envelope, std::int64_t frames, int channels, FrameScan& s) {
  __m256 peak = _mm256_set1_ps(s.peak);
  __m256 top = _mm256_set1_ps(s.hi);
  __m256 bottom = _mm256_set1_ps(s.lo);
  __m256 bad = _mm256_setzero_ps();
  std::int64_t i = 0;
  for (; i + 8 <= frames; i += 8) {
    const __m256 a = _mm256_loadu_ps(x + 2 * i);
    const __m256 b = _mm256_loadu_ps(x + 2 * i + 8);
    __m256 m;
    if (channels == 2) {
      top = _mm256_max_ps(a, _mm256_max_ps(b, top));
      bottom = _mm256_min_ps(a, _mm256_min_ps(b, bottom));
      bad = _mm256_or_ps(bad, _mm256_or_ps(NotSmallWhole(a), NotSmallWhole(b)));
      m = _mm256_max_ps(Magnitude(FirstSlots(a, b)), Magnitude(SecondSlots(a, b)));
    } else {
      const __m256 v = FirstSlots(a, b);
      top = _mm256_max_ps(v, top);
      bottom = _mm256_min_ps(v, bottom);
      bad = _mm256_or_ps(bad, NotSmallWhole(v));
      m = Magnitude(v);
    }
    peak = _mm256_max_ps(m, peak);
    StoreEnvelope(envelope + i, m);
  }
  s.peak = Largest(peak);
  s.hi = Largest(top);
  s.lo = Smallest(bottom);
  s.whole = s.whole && _mm256_movemask_ps(bad) == 0;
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

TARVEL_AVX2 inline std::int64_t AddLanes(__m256i v) {
  const __m128i s = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  return _mm_cvtsi128_si64(_mm_add_epi64(s, _mm_unpackhi_epi64(s, s)));
}

// Σ x² over the used slots of kSumChunk frames, exactly, in integers.
TARVEL_AVX2 std::int64_t ChunkSquares(const float* x, int channels) {
  __m256i sum = _mm256_setzero_si256();
  for (std::int64_t k = 0; k < 2 * kSumChunk; k += 8) {
    const __m256i v = _mm256_cvttps_epi32(_mm256_loadu_ps(x + k));
    sum = _mm256_add_epi64(sum, _mm256_mul_epi32(v, v));  // slot 0 of each frame
    if (channels == 2) {
      const __m256i odd = _mm256_srli_epi64(v, 32);
      sum = _mm256_add_epi64(sum, _mm256_mul_epi32(odd, odd));
    }
  }
  return AddLanes(sum);
}

// The sample-by-sample chain over a few frames.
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

// A chunk at a time: its squares are summed in any order. Without a lagging
// sample the sum only grows, so its largest value is the last. With one, no
// running value inside the chunk exceeds sum + Σx², so a chunk whose bound
// stays at or below the largest value leaves that value as it is; only the
// others go sample by sample.
TARVEL_AVX2 void SlideWhole(WholeSum& s, const float* cur, const float* lag, std::int64_t frames, int channels) {
  std::int64_t i = 0;
  for (; i + kSumChunk <= frames; i += kSumChunk) {
    const std::int64_t grow = ChunkSquares(cur + 2 * i, channels);
    if (lag == nullptr) {
      s.sum += grow;
      s.largest = std::max(s.largest, s.sum);
    } else if (s.sum + grow <= s.largest) {
      s.sum += grow - ChunkSquares(lag + 2 * i, channels);
    } else {
      SlideSerial(s, cur + 2 * i, lag + 2 * i, kSumChunk, channels);
    }
  }
  SlideSerial(s, cur + 2 * i, lag == nullptr ? nullptr : lag + 2 * i, frames - i, channels);
}

// ---- gains

// TruncToSampleRange of four products: min and max pick the bounds as its
// comparisons do, a NaN lane is masked to 0, and rounding toward zero keeps
// the sign of a zero as copysign does.
TARVEL_AVX2 inline __m128 TruncToSamples(__m256d y) {
  const __m256d top = _mm256_set1_pd(kSampleFullScale);
  __m256d c = _mm256_max_pd(_mm256_min_pd(y, top), _mm256_sub_pd(_mm256_setzero_pd(), top));
  c = _mm256_and_pd(c, _mm256_cmp_pd(y, y, _CMP_ORD_Q));
  return _mm256_cvtpd_ps(_mm256_round_pd(c, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
}

// (g[a], g[a], g[b], g[b])
TARVEL_AVX2 inline __m256d PairGains(const double* gains, unsigned a, unsigned b) {
  return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loaddup_pd(gains + a)), _mm_loaddup_pd(gains + b), 1);
}

TARVEL_AVX2 inline void GainMono(float* x, __m256d g0, __m256d g1) {
  const __m256 v = FirstSlots(_mm256_loadu_ps(x), _mm256_loadu_ps(x + 8));
  const __m128 low = TruncToSamples(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(v)), g0));
  const __m128 high = TruncToSamples(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(v, 1)), g1));
  StoreFirstSlots(x, _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1));
}

TARVEL_AVX2 void GainByEnvelope(const double* gains, const std::uint16_t* e, float* x, std::int64_t frames,
                                int channels) {
  std::int64_t i = 0;
  if (channels == 2) {
    for (; i + 4 <= frames; i += 4) {
      const __m256d y0 = _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(x + 2 * i)), PairGains(gains, e[i], e[i + 1]));
      const __m256d y1 =
          _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(x + 2 * i + 4)), PairGains(gains, e[i + 2], e[i + 3]));
      _mm256_storeu_ps(x + 2 * i, _mm256_insertf128_ps(_mm256_castps128_ps256(TruncToSamples(y0)), TruncToSamples(y1), 1));
    }
  } else {
    for (; i + 8 <= frames; i += 8) {
      const __m256d g0 = _mm256_setr_pd(gains[e[i]], gains[e[i + 1]], gains[e[i + 2]], gains[e[i + 3]]);
      const __m256d g1 = _mm256_setr_pd(gains[e[i + 4]], gains[e[i + 5]], gains[e[i + 6]], gains[e[i + 7]]);
      GainMono(x + 2 * i, g0, g1);
    }
  }
  for (; i < frames; ++i) {
    const double g = gains[e[i]];
    for (int c = 0; c < channels; ++c) x[2 * i + c] = TruncToSampleRange(static_cast<double>(x[2 * i + c]) * g);
  }
}

TARVEL_AVX2 void GainFlat(double gain, float* x, std::int64_t frames, int channels) {
  const __m256d g = _mm256_set1_pd(gain);
  std::int64_t i = 0;
  if (channels == 2) {
    for (; i + 4 <= frames; i += 4) {
      const __m256d y0 = _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(x + 2 * i)), g);
      const __m256d y1 = _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(x + 2 * i + 4)), g);
      _mm256_storeu_ps(x + 2 * i, _mm256_insertf128_ps(_mm256_castps128_ps256(TruncToSamples(y0)), TruncToSamples(y1), 1));
    }
  } else {
    for (; i + 8 <= frames; i += 8) GainMono(x + 2 * i, g, g);
  }
  for (; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) x[2 * i + c] = TruncToSampleRange(static_cast<double>(x[2 * i + c]) * gain);
  }
}

// ---- the repair's scaling

TARVEL_AVX2 inline __m256 Scaled(__m256 v, __m256d k) {
  const __m128 low = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(v)), k));
  const __m128 high = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(v, 1)), k));
  return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

TARVEL_AVX2 void Scale(double k, float* x, std::int64_t frames, int channels) {
  const __m256d factor = _mm256_set1_pd(k);
  std::int64_t i = 0;
  if (channels == 2) {
    for (; i + 4 <= frames; i += 4) _mm256_storeu_ps(x + 2 * i, Scaled(_mm256_loadu_ps(x + 2 * i), factor));
  } else {
    for (; i + 8 <= frames; i += 8) {
      StoreFirstSlots(x + 2 * i, Scaled(FirstSlots(_mm256_loadu_ps(x + 2 * i), _mm256_loadu_ps(x + 2 * i + 8)), factor));
    }
  }
  for (; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) x[2 * i + c] = static_cast<float>(static_cast<double>(x[2 * i + c]) * k);
  }
}

// ---- the limiter's count

// AmplitudeBin of four values: |x|·32767/32768 is exact in a double (a
// 24-bit float times a 15-bit constant), so one multiplication by the exact
// quotient gives its value; min() sends a NaN to the top bin.
TARVEL_AVX2 inline __m128i FourBins(__m128 v) {
  const __m256d m = _mm256_and_pd(_mm256_cvtps_pd(v), _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL)));
  return _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_mul_pd(m, _mm256_set1_pd(32767.0 / 32768.0)), _mm256_set1_pd(32767.0)));
}

TARVEL_AVX2 void CountAmplitudes(const float* x, std::int64_t frames, int channels, std::uint32_t* counts0,
                                 std::uint32_t* counts1) {
  std::int64_t i = 0;
  std::int32_t bins[8];
  if (channels == 2) {
    for (; i + 4 <= frames; i += 4) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(bins), FourBins(_mm_loadu_ps(x + 2 * i)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(bins + 4), FourBins(_mm_loadu_ps(x + 2 * i + 4)));
      for (int k = 0; k < 8; k += 2) {
        ++counts0[bins[k]];
        ++counts1[bins[k + 1]];
      }
    }
  } else {
    for (; i + 8 <= frames; i += 8) {
      const __m256 v = FirstSlots(_mm256_loadu_ps(x + 2 * i), _mm256_loadu_ps(x + 2 * i + 8));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(bins), FourBins(_mm256_castps256_ps128(v)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(bins + 4), FourBins(_mm256_extractf128_ps(v, 1)));
      for (int k = 0; k < 8; k += 2) {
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

TARVEL_AVX2 std::int64_t QuietFrames(const float* x, std::int64_t frames, int channel, float threshold) {
  const __m256 limit = _mm256_set1_ps(threshold);
  const int lanes = channel == 0 ? 0x55 : 0xAA;
  std::int64_t j = 0;
  for (; j + 8 <= frames; j += 8) {
    const int a = _mm256_movemask_ps(_mm256_cmp_ps(Magnitude(_mm256_loadu_ps(x + 2 * j)), limit, _CMP_LT_OQ));
    const int b = _mm256_movemask_ps(_mm256_cmp_ps(Magnitude(_mm256_loadu_ps(x + 2 * j + 8)), limit, _CMP_LT_OQ));
    if ((a & b & lanes) != lanes) break;
  }
  while (j < frames && std::fabs(x[2 * j + channel]) < threshold) ++j;
  return j;
}

constexpr Kernels kAvx2{
    KernelWidth::Avx2, "avx2", ToFloats, ToSamples, ScanFrames,      SlideWhole,
    GainByEnvelope,    GainFlat, Scale,  CountAmplitudes, QuietFrames,
};

}  // namespace

const Kernels* Avx2Kernels() { return &kAvx2; }

}  // namespace tarvel

#else

namespace tarvel {
const Kernels* Avx2Kernels() { return nullptr; }
}  // namespace tarvel

#endif
