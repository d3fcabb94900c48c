#include "dsp/real_fft.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>

#include "dsp/fft_lanes.h"
#include "level/rounded_math.h"

// The transform: the n reals are n/2 complex values z. A radix-4 step
// across the four quarters of z (with its twiddle factors) leaves four
// interleaved transforms of n/8 points, which run side by side in the four
// lanes of a vector: every later stage is lane-wise and needs no shuffles.
// A last step splits the half-length spectrum into the real one. The
// algorithm is defined on four lanes whatever the register width: the
// SSE2 path carries a vector in two registers, the AVX2 path in one, and
// both do the same IEEE operations on every lane, so their bits agree.

namespace tarvel {
namespace {

using namespace fft;

constexpr std::size_t kCacheLine = 64;
constexpr std::size_t kDirectUpTo = 16;  // shorter blocks are summed directly
constexpr std::size_t kFirstTwiddles = 24;  // per four columns: 3 factors × (re, im) × 4 lanes
constexpr std::size_t kStageTwiddles = 12;  // per butterfly: 3 factors × (re, im), each twice

// ---------------------------------------------------------------- tables

struct Root {
  double re;
  double im;
};

// e^{2πik/length} from first-octant values, so that symmetric factors are
// exactly symmetric and the multiples of a quarter turn exactly 0 and ±1.
// The values are correctly rounded, the same on every platform.
class UnitRoots {
 public:
  explicit UnitRoots(std::size_t length)
      : length_(length), cos_(length / 8 + 1), sin_(length / 8 + 1) {
    const std::size_t eighth = length / 8;
    for (std::size_t k = 0; k <= eighth; ++k) {
      const double angle = std::numbers::pi / 4 * (static_cast<double>(k) / static_cast<double>(eighth));
      cos_[k] = rounded::Cos(angle);
      sin_[k] = k == eighth ? cos_[k] : rounded::Sin(angle);
    }
  }

  // e^{2πik/sub} for a power of two sub dividing the length.
  Root Of(std::size_t k, std::size_t sub) const {
    return At((k << (std::countr_zero(length_) - std::countr_zero(sub))) & (length_ - 1));
  }

 private:
  Root At(std::size_t k) const {
    const std::size_t quarter = length_ / 4;
    if (k >= 2 * quarter) {
      const Root r = At(k - 2 * quarter);
      return {-r.re, -r.im};
    }
    if (k > quarter) {
      const Root r = At(k - quarter);
      return {-r.im, r.re};
    }
    if (k <= length_ / 8) return {cos_[k], sin_[k]};
    return {sin_[quarter - k], cos_[quarter - k]};
  }

  std::size_t length_;
  std::vector<double> cos_;
  std::vector<double> sin_;
};

// The column transforms open with a radix-4 stage without factors, or a
// radix-8 one when log2(columns) is odd; the radix-4 stages after it take
// their factors from the tables, quarter-spans h = 4, 16, … or 8, 32, ….
bool LeadingRadix8(std::size_t columns) { return (std::countr_zero(columns) & 1) != 0; }
std::size_t FirstTableSpan(std::size_t columns) { return LeadingRadix8(columns) ? 8 : 4; }

// Butterflies with table factors in one column, over all stages.
std::size_t StageEntries(std::size_t columns) {
  std::size_t entries = 0;
  for (std::size_t h = FirstTableSpan(columns); 4 * h <= columns; h *= 4) entries += h;
  return entries;
}

// Doubles in the factor block of length n (n >= 32).
std::size_t BlockSize(std::size_t n) {
  return kFirstTwiddles * (n / 8 / kLanes) + kStageTwiddles * StageEntries(n / 8) + n / 2;
}

// Writes the factor block of length n at out; returns its end.
double* FillBlock(std::size_t n, const UnitRoots& roots, double* out) {
  const std::size_t half = n / 2;
  const std::size_t columns = n / 8;
  // First step: ω_{n/2}^{m·s} for s = 1..3, four columns at a time, in lane order.
  for (std::size_t m0 = 0; m0 < columns; m0 += kLanes) {
    for (std::size_t s = 1; s <= 3; ++s, out += 2 * kLanes) {
      for (std::size_t l = 0; l < kLanes; ++l) {
        const Root r = roots.Of((m0 + kDealt[l]) * s, half);
        out[l] = r.re;
        out[kLanes + l] = r.im;
      }
    }
  }
  // Column stages: w^j, w^2j, w^3j with w = e^{2πi/4h}, each part twice.
  for (std::size_t h = FirstTableSpan(columns); 4 * h <= columns; h *= 4) {
    for (std::size_t j = 0; j < h; ++j) {
      for (std::size_t t = 1; t <= 3; ++t, out += 4) {
        const Root r = roots.Of(t * j, 4 * h);
        out[0] = out[1] = r.re;
        out[2] = out[3] = r.im;
      }
    }
  }
  // Split step: e^{2πik/n} / 2 for k < n/4, real parts then imaginary parts.
  for (std::size_t k = 0; k < half / 2; ++k) {
    const Root r = roots.Of(k, n);
    out[k] = 0.5 * r.re;
    out[half / 2 + k] = 0.5 * r.im;
  }
  return out + half;
}

// The start of p's first whole cache line: no vector straddles two lines.
template <class T>
T* CacheAligned(T* p) {
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(p);
  return p + (kCacheLine - address % kCacheLine) % kCacheLine / sizeof(T);
}

void BuildTables(std::size_t n, RealFftTables& tables) {
  const std::size_t longest = std::max(n, kDirectUpTo);
  const UnitRoots roots(longest);
  // Every block starts on a cache line. The starts are kept as offsets, so
  // a copy of the tables still reads them right (if perhaps unaligned).
  constexpr std::size_t line = kCacheLine / sizeof(double);
  std::size_t total = line + 2 * kDirectUpTo;
  for (std::size_t len = 2 * kDirectUpTo; len <= longest; len *= 2) total += line + BlockSize(len);
  tables.twiddle.assign(total, 0.0);
  double* const base = tables.twiddle.data();
  double* out = CacheAligned(base);
  tables.blockStart.assign(std::countr_zero(longest) + 1, 0);
  // The direct sums use e^{2πik/16}.
  tables.blockStart[std::countr_zero(kDirectUpTo)] = static_cast<std::size_t>(out - base);
  for (std::size_t k = 0; k < kDirectUpTo; ++k, out += 2) {
    const Root r = roots.Of(k, kDirectUpTo);
    out[0] = r.re;
    out[1] = r.im;
  }
  for (std::size_t len = 2 * kDirectUpTo; len <= longest; len *= 2) {
    out = CacheAligned(out);
    tables.blockStart[std::countr_zero(len)] = static_cast<std::size_t>(out - base);
    out = FillBlock(len, roots, out);
  }
  const std::size_t columns = longest / 8;
  const int bits = std::countr_zero(columns);
  tables.reversal.assign(columns, 0);
  for (std::size_t i = 0; i < columns; ++i) {
    std::uint32_t r = 0;
    for (int b = 0; b < bits; ++b) r |= static_cast<std::uint32_t>((i >> b) & 1u) << (bits - 1 - b);
    tables.reversal[i] = r;
  }
  tables.scratch.assign(longest + kCacheLine / sizeof(double), 0.0);
  tables.builtFor = longest;
}

// Short blocks: the sums of the definition, with e^{2πik/16} at a stride.
void DirectSums(std::size_t n, double* a, const double* roots16) {
  std::array<double, kDirectUpTo> x{};
  std::copy(a, a + n, x.begin());
  const std::size_t stride = kDirectUpTo / n;
  for (std::size_t k = 0; k <= n / 2; ++k) {
    double re = 0.0;
    double im = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
      const double* w = roots16 + 2 * ((j * k % n) * stride);
      re += x[j] * w[0];
      im += x[j] * w[1];
    }
    if (k == 0) {
      a[0] = re;
    } else if (k == n / 2) {
      a[1] = re;
    } else {
      a[2 * k] = re;
      a[2 * k + 1] = im;
    }
  }
}

// The radix-4 combination (A+B)+(C+D), (A−B)+i(C−D), (A+B)−(C+D),
// (A−B)−i(C−D), in place of A, B, C, D.
template <class V>
TARVEL_FFT_INLINE void Combine4(Complex<V>& a, Complex<V>& b, Complex<V>& c, Complex<V>& d) {
  const Complex<V> s0 = a + b;
  const Complex<V> d0 = a - b;
  const Complex<V> s1 = c + d;
  const Complex<V> d1 = c - d;
  a = s0 + s1;
  c = s0 - s1;
  b = {d0.re - d1.im, d0.im + d1.re};
  d = {d0.re + d1.im, d0.im - d1.re};
}

// A radix-4 butterfly in place on the columns c0 + {0, 1, 2, 3}·h: in
// bit-reversed order the second quarter holds the odd-even part, so
// A = x0, B = w^2j·x1, C = w^j·x2, D = w^3j·x3 (factors tw, or none).
template <class V>
TARVEL_FFT_INLINE void Butterfly4(double* re, double* im, std::size_t c0, std::size_t h, const double* tw) {
  const std::size_t step = kLanes * h;
  const std::size_t at0 = kLanes * c0;
  Complex<V> a = LoadComplex<V>(re, im, at0);
  Complex<V> b = LoadComplex<V>(re, im, at0 + step);
  Complex<V> c = LoadComplex<V>(re, im, at0 + 2 * step);
  Complex<V> d = LoadComplex<V>(re, im, at0 + 3 * step);
  if (tw != nullptr) {
    c = Times<V>({LoadSplat<V>(tw), LoadSplat<V>(tw + 2)}, c);
    b = Times<V>({LoadSplat<V>(tw + 4), LoadSplat<V>(tw + 6)}, b);
    d = Times<V>({LoadSplat<V>(tw + 8), LoadSplat<V>(tw + 10)}, d);
  }
  Combine4<V>(a, b, c, d);
  StoreComplex<V>(re, im, at0, a);
  StoreComplex<V>(re, im, at0 + step, b);
  StoreComplex<V>(re, im, at0 + 2 * step, c);
  StoreComplex<V>(re, im, at0 + 3 * step, d);
}

// x + y and x − y in place.
template <class V>
TARVEL_FFT_INLINE void Combine2(Complex<V>& x, Complex<V>& y) {
  const Complex<V> sum = x + y;
  y = x - y;
  x = sum;
}

// A radix-2 stage and the radix-4 stage after it in one butterfly over
// eight columns. Its factors are powers of w = e^{2πi/8}: i is exact, and
// w and w^3 cost one product by √½ per part.
template <class V>
TARVEL_FFT_INLINE void Butterfly8(double* re, double* im, std::size_t c0, const V& rootHalf) {
  const std::size_t at0 = kLanes * c0;
  Complex<V> u0 = LoadComplex<V>(re, im, at0);
  Complex<V> u1 = LoadComplex<V>(re, im, at0 + kLanes);
  Complex<V> u2 = LoadComplex<V>(re, im, at0 + 2 * kLanes);
  Complex<V> u3 = LoadComplex<V>(re, im, at0 + 3 * kLanes);
  Complex<V> u4 = LoadComplex<V>(re, im, at0 + 4 * kLanes);
  Complex<V> u5 = LoadComplex<V>(re, im, at0 + 5 * kLanes);
  Complex<V> u6 = LoadComplex<V>(re, im, at0 + 6 * kLanes);
  Complex<V> u7 = LoadComplex<V>(re, im, at0 + 7 * kLanes);
  Combine2<V>(u0, u1);
  Combine2<V>(u2, u3);
  Combine2<V>(u4, u5);
  Combine2<V>(u6, u7);
  Combine4<V>(u0, u2, u4, u6);
  // B = i·u3, C = w·u5 = (p, q), D = w^3·u7 = (−r, t); A = u1.
  const V p = rootHalf * (u5.re - u5.im);
  const V q = rootHalf * (u5.re + u5.im);
  const V r = rootHalf * (u7.re + u7.im);
  const V t = rootHalf * (u7.re - u7.im);
  const Complex<V> s0{u1.re - u3.im, u1.im + u3.re};
  const Complex<V> d0{u1.re + u3.im, u1.im - u3.re};
  const Complex<V> s1{p - r, q + t};
  const Complex<V> d1{p + r, q - t};
  StoreComplex<V>(re, im, at0, u0);
  StoreComplex<V>(re, im, at0 + kLanes, s0 + s1);
  StoreComplex<V>(re, im, at0 + 2 * kLanes, u2);
  StoreComplex<V>(re, im, at0 + 3 * kLanes, {d0.re - d1.im, d0.im + d1.re});
  StoreComplex<V>(re, im, at0 + 4 * kLanes, u4);
  StoreComplex<V>(re, im, at0 + 5 * kLanes, s0 - s1);
  StoreComplex<V>(re, im, at0 + 6 * kLanes, u6);
  StoreComplex<V>(re, im, at0 + 7 * kLanes, {d0.re + d1.im, d0.im - d1.re});
}

// ----------------------------------------------------------- the passes

// Reads the n reals as n/2 complex values in four quarters, combines the
// quarters (radix 4, kernel e^{+2πi/4}), applies ω_{n/2}^{m·s} and stores
// column m (lane s = output residue) at its bit-reversed place.
template <class V>
TARVEL_FFT_INLINE void FirstPass(std::size_t n, const double* a, double* re, double* im, const double* tw,
                             const std::uint32_t* reversal, int shift) {
  const std::size_t columns = n / 8;
  for (std::size_t m0 = 0; m0 < columns; m0 += kLanes, tw += kFirstTwiddles) {
    Complex<V> z0, z1, z2, z3;
    Deal(a + 2 * m0, z0.re, z0.im);
    Deal(a + 2 * (m0 + columns), z1.re, z1.im);
    Deal(a + 2 * (m0 + 2 * columns), z2.re, z2.im);
    Deal(a + 2 * (m0 + 3 * columns), z3.re, z3.im);
    const Complex<V> s02 = z0 + z2;
    const Complex<V> d02 = z0 - z2;
    const Complex<V> s13 = z1 + z3;
    const Complex<V> d13 = z1 - z3;
    Complex<V> y0 = s02 + s13;
    Complex<V> y1 = Times<V>({Load<V>(tw), Load<V>(tw + 4)}, {d02.re - d13.im, d02.im + d13.re});
    Complex<V> y2 = Times<V>({Load<V>(tw + 8), Load<V>(tw + 12)}, s02 - s13);
    Complex<V> y3 = Times<V>({Load<V>(tw + 16), Load<V>(tw + 20)}, {d02.re + d13.im, d02.im - d13.re});
    Transpose(y0.re, y1.re, y2.re, y3.re);
    Transpose(y0.im, y1.im, y2.im, y3.im);
    // yl now holds column m0 + kDealt[l], one output residue per lane.
    StoreComplex<V>(re, im, kLanes * (reversal[m0] >> shift), y0);
    StoreComplex<V>(re, im, kLanes * (reversal[m0 + 2] >> shift), y1);
    StoreComplex<V>(re, im, kLanes * (reversal[m0 + 1] >> shift), y2);
    StoreComplex<V>(re, im, kLanes * (reversal[m0 + 3] >> shift), y3);
  }
}

// The n/8-point transforms (kernel e^{+2πi/(n/8)}) of the four lanes, in
// place, from bit-reversed to natural order.
template <class V>
TARVEL_FFT_INLINE void ColumnStages(std::size_t columns, double* re, double* im, const double* tw) {
  if (LeadingRadix8(columns)) {
    const V rootHalf = Splat<V>(std::numbers::sqrt2 / 2);
    for (std::size_t c = 0; c < columns; c += 8) Butterfly8<V>(re, im, c, rootHalf);
  } else {
    for (std::size_t c = 0; c < columns; c += 4) Butterfly4<V>(re, im, c, 1, nullptr);
  }
  for (std::size_t h = FirstTableSpan(columns); 4 * h <= columns; h *= 4) {
    for (std::size_t base = 0; base < columns; base += 4 * h) {
      Butterfly4<V>(re, im, base, h, nullptr);
      for (std::size_t j = 1; j < h; ++j) Butterfly4<V>(re, im, base + j, h, tw + kStageTwiddles * j);
    }
    tw += kStageTwiddles * h;
  }
}

// Bins k and N − k (N = n/2) of the real spectrum from the half-length
// spectrum Z: with S = Z[k] + conj Z[N−k], D = Z[k] − conj Z[N−k] and
// (c, s) = e^{2πik/n}/2: E = S/2, P = (c·Di + s·Dr, s·Di − c·Dr),
// F[k] = E + P, F[N−k] = conj(E − P).
template <class V>
TARVEL_FFT_INLINE void SplitBins(const Complex<V>& zk, const Complex<V>& zm, const V& c, const V& s, const V& half,
                             Complex<V>& fk, Complex<V>& fm) {
  const V sr = zk.re + zm.re;
  const V si = zk.im - zm.im;
  const V dr = zk.re - zm.re;
  const V di = zk.im + zm.im;
  const V er = half * sr;
  const V ei = half * si;
  const V pr = c * di + s * dr;
  const V pi = s * di - c * dr;
  fk = {er + pr, ei + pi};
  fm = {er - pr, pi - ei};
}

template <class V>
TARVEL_FFT_INLINE void SplitPass(std::size_t n, const double* re, const double* im, const double* tw, double* a) {
  const std::size_t half = n / 2;
  const double* cosHalf = tw;
  const double* sinHalf = tw + half / 2;
  const V halfLanes = Splat<V>(0.5);
  std::size_t k = 1;
  for (; k + kLanes <= half / 2; k += kLanes) {
    const std::size_t m = half - k - (kLanes - 1);  // lowest of the partner bins
    Complex<V> fk;
    Complex<V> fm;
    SplitBins<V>({Load<V>(re + k), Load<V>(im + k)}, {LoadReversed<V>(re + m), LoadReversed<V>(im + m)},
                 Load<V>(cosHalf + k), Load<V>(sinHalf + k), halfLanes, fk, fm);
    StoreInterleaved(a + 2 * k, fk.re, fk.im);
    StoreInterleavedReversed(a + 2 * m, fm.re, fm.im);
  }
  for (; k < half / 2; ++k) {
    Complex<double> fk;
    Complex<double> fm;
    SplitBins<double>({re[k], im[k]}, {re[half - k], im[half - k]}, cosHalf[k], sinHalf[k], 0.5, fk, fm);
    a[2 * k] = fk.re;
    a[2 * k + 1] = fk.im;
    a[2 * (half - k)] = fm.re;
    a[2 * (half - k) + 1] = fm.im;
  }
  // Bin n/4 pairs with itself and stays as it is; bins 0 and n/2 share a[0], a[1].
  a[half] = re[half / 2];
  a[half + 1] = im[half / 2];
  a[0] = re[0] + im[0];
  a[1] = re[0] - im[0];
}

template <class V>
TARVEL_FFT_INLINE void Transform(std::size_t n, double* a, RealFftTables& tables) {
  const std::size_t columns = n / 8;
  const double* first = tables.twiddle.data() + tables.blockStart[std::countr_zero(n)];
  const double* stages = first + kFirstTwiddles * (columns / kLanes);
  const double* split = stages + kStageTwiddles * StageEntries(columns);
  double* re = CacheAligned(tables.scratch.data());
  double* im = re + n / 2;
  const int shift = std::countr_zero(tables.builtFor / n);
  FirstPass<V>(n, a, re, im, first, tables.reversal.data(), shift);
  if constexpr (std::is_same_v<V, Sse2Lanes>) {
    // Lane-wise, so two lanes at a time give the same bits with half the registers.
    ColumnStages<DoublePair>(columns, re, im, stages);
    ColumnStages<DoublePair>(columns, re + 2, im + 2, stages);
  } else {
    ColumnStages<V>(columns, re, im, stages);
  }
  SplitPass<V>(n, re, im, split, a);
}

void TransformSse2(std::size_t n, double* a, RealFftTables& tables) { Transform<Sse2Lanes>(n, a, tables); }

#if defined(TARVEL_AVX2)
__attribute__((target("avx2"))) void TransformAvx2(std::size_t n, double* a, RealFftTables& tables) {
  Transform<Avx2Lanes>(n, a, tables);
}
#endif

bool IsPowerOfTwo(std::size_t n) { return n >= 2 && (n & (n - 1)) == 0; }

}  // namespace

void RealFft(std::size_t n, int direction, double* a, RealFftTables& tables, Instructions use) {
  if (direction != 1 || !IsPowerOfTwo(n)) return;
  if (tables.builtFor < n) BuildTables(n, tables);
  if (n <= kDirectUpTo) {
    DirectSums(n, a, tables.twiddle.data() + tables.blockStart[std::countr_zero(kDirectUpTo)]);
    return;
  }
#if defined(TARVEL_AVX2)
  if (UseAvx2(use)) {
    TransformAvx2(n, a, tables);
    return;
  }
#endif
  static_cast<void>(use);
  TransformSse2(n, a, tables);
}

}  // namespace tarvel
