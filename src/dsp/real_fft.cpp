#include "dsp/real_fft.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "dsp/double_pair.h"

namespace tarvel {
namespace {

bool IsPowerOfTwo(std::size_t n) { return n >= 2 && (n & (n - 1)) == 0; }

void BuildTables(std::size_t n, RealFftTables& tables) {
  const std::size_t half = n / 2;  // complex points of the inner transform
  // Radix-4 stages need w^j, w^2j and w^3j: indices below 3N/4.
  const std::size_t entries = half * 3 / 4 + 1;
  tables.twiddle.assign(2 * entries, 0.0);
  for (std::size_t k = 0; k < entries; ++k) {
    const double angle = 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(half);
    tables.twiddle[2 * k] = std::cos(angle);
    tables.twiddle[2 * k + 1] = std::sin(angle);
  }
  tables.split.assign(2 * (n / 4 + 1), 0.0);
  for (std::size_t k = 0; k <= n / 4; ++k) {
    const double angle = 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
    tables.split[2 * k] = std::cos(angle);
    tables.split[2 * k + 1] = std::sin(angle);
  }
  const int bits = std::countr_zero(half);
  tables.reversal.assign(half, 0);
  for (std::size_t i = 0; i < half; ++i) {
    std::uint32_t r = 0;
    for (int b = 0; b < bits; ++b) r |= static_cast<std::uint32_t>((i >> b) & 1u) << (bits - 1 - b);
    tables.reversal[i] = r;
  }
  tables.builtFor = n;
}

// The reversal table of a longer transform serves a shorter one shifted.
void BitReverse(std::size_t count, double* z, const std::uint32_t* reversal, int shift) {
  for (std::size_t i = 1; i < count; ++i) {
    const std::size_t j = reversal[i] >> shift;
    if (i < j) {
      const DoublePair x = LoadPair(z + 2 * i);
      StorePair(z + 2 * i, LoadPair(z + 2 * j));
      StorePair(z + 2 * j, x);
    }
  }
}

// A twiddle factor prepared for pair arithmetic: w·v = re·v + im·swap(v),
// with re = (wr, wr) and im = (−wi, wi); lane by lane this is exactly
// (wr·vr − wi·vi, wr·vi + wi·vr).
struct Twiddle {
  DoublePair re;
  DoublePair im;
};

inline Twiddle MakeTwiddle(const double* w) {
  return {MakePair(w[0], w[0]), MakePair(-w[1], w[1])};
}

inline DoublePair Mul(const Twiddle& w, DoublePair v) { return w.re * v + w.im * SwapLanes(v); }

// Two radix-2 stages at once (sub-transforms of h points into 4h): with
// A = x0, B = w^2j·x1, C = w^j·x2, D = w^3j·x3 and w = e^{+2πi/4h},
// outputs (A+B)+(C+D), (A−B)+i(C−D), (A+B)−(C+D), (A−B)−i(C−D).
inline void Butterfly4(double* p0, double* p1, double* p2, double* p3, DoublePair b, DoublePair c,
                       DoublePair d) {
  const DoublePair a = LoadPair(p0);
  const DoublePair s0 = a + b;
  const DoublePair d0 = a - b;
  const DoublePair s1 = c + d;
  // i·(C − D) as (−im, re); adding or subtracting it is exact either way.
  const DoublePair r = SwapLanes(c - d) * MakePair(-1.0, 1.0);
  StorePair(p0, s0 + s1);
  StorePair(p2, s0 - s1);
  StorePair(p1, d0 + r);
  StorePair(p3, d0 - r);
}

void Radix4Stage(std::size_t count, std::size_t h, double* z, const double* twiddle,
                 std::size_t stride) {
  const std::size_t step = count / (4 * h) * stride;
  const std::size_t span = 4 * h;
  for (std::size_t base = 0; base < count; base += span) {
    double* p = z + 2 * base;
    Butterfly4(p, p + 2 * h, p + 4 * h, p + 6 * h, LoadPair(p + 2 * h), LoadPair(p + 4 * h),
               LoadPair(p + 6 * h));
  }
  for (std::size_t j = 1; j < h; ++j) {
    const Twiddle w1 = MakeTwiddle(twiddle + 2 * (j * step));
    const Twiddle w2 = MakeTwiddle(twiddle + 2 * (2 * j * step));
    const Twiddle w3 = MakeTwiddle(twiddle + 2 * (3 * j * step));
    for (std::size_t base = j; base < count; base += span) {
      double* p = z + 2 * base;
      Butterfly4(p, p + 2 * h, p + 4 * h, p + 6 * h, Mul(w2, LoadPair(p + 2 * h)),
                 Mul(w1, LoadPair(p + 4 * h)), Mul(w3, LoadPair(p + 6 * h)));
    }
  }
}

// In-place transform with kernel e^{+2πijk/count} over complex pairs
// already in bit-reversed order: one radix-2 stage when log2(count) is odd,
// then radix-4 stages. `stride` steps through a twiddle table made for a
// longer transform.
void ComplexTransform(std::size_t count, double* z, const double* twiddle, std::size_t stride) {
  std::size_t h = 1;
  if ((std::countr_zero(count) & 1) != 0) {
    for (std::size_t i = 0; i < count; i += 2) {
      const DoublePair x = LoadPair(z + 2 * i);
      const DoublePair y = LoadPair(z + 2 * i + 2);
      StorePair(z + 2 * i, x + y);
      StorePair(z + 2 * i + 2, x - y);
    }
    h = 2;
  }
  for (; 4 * h <= count; h *= 4) Radix4Stage(count, h, z, twiddle, stride);
}

// Turns the half-length complex spectrum Z of the even/odd pairs into the
// spectrum of the real input, bins k and N−k at a time:
// E = (Z[k] + conj Z[N−k]) / 2, O = −i·(Z[k] − conj Z[N−k]) / 2, P = W^k·O,
// F[k] = E + P, F[N−k] = conj(E − P).
void SplitRealSpectrum(std::size_t n, double* a, const double* split, std::size_t stride) {
  const std::size_t half = n / 2;
  // Bin half/2 pairs with itself and needs no change.
  for (std::size_t k = 1; 2 * k < half; ++k) {
    double* pk = a + 2 * k;
    double* pm = a + 2 * (half - k);
    const DoublePair zk = LoadPair(pk);
    const DoublePair zm = LoadPair(pm);
    const DoublePair sum = zk + zm;
    const DoublePair diff = zk - zm;
    const DoublePair e = MakePair(0.5, 0.5) * MakePair(sum[0], diff[1]);
    const DoublePair o = MakePair(0.5, -0.5) * MakePair(sum[1], diff[0]);
    const DoublePair p = Mul(MakeTwiddle(split + 2 * (k * stride)), o);
    StorePair(pk, e + p);
    StorePair(pm, (e - p) * MakePair(1.0, -1.0));
  }
}

}  // namespace

void RealFft(std::size_t n, int direction, double* a, RealFftTables& tables) {
  if (direction != 1 || !IsPowerOfTwo(n)) return;
  if (tables.builtFor < n) BuildTables(n, tables);
  const std::size_t stride = tables.builtFor / n;
  const std::size_t half = n / 2;
  if (half > 1) {
    BitReverse(half, a, tables.reversal.data(), std::countr_zero(stride));
    ComplexTransform(half, a, tables.twiddle.data(), stride);
    SplitRealSpectrum(n, a, tables.split.data(), stride);
  }
  const double x = a[0];
  const double y = a[1];
  a[0] = x + y;
  a[1] = x - y;
}

}  // namespace tarvel
