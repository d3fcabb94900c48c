#include "dsp/real_fft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace tarvel {
namespace {

bool IsPowerOfTwo(std::size_t n) { return n >= 2 && (n & (n - 1)) == 0; }

void BuildTables(std::size_t n, RealFftTables& tables) {
  const std::size_t half = n / 2;  // complex points of the inner transform
  tables.twiddle.assign(half > 1 ? half : 2, 0.0);
  for (std::size_t k = 0; k < half / 2; ++k) {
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
  tables.builtFor = n;
}

void BitReverse(std::size_t count, double* z) {
  for (std::size_t i = 1, j = 0; i < count; ++i) {
    std::size_t bit = count >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      std::swap(z[2 * i], z[2 * j]);
      std::swap(z[2 * i + 1], z[2 * j + 1]);
    }
  }
}

// In-place radix-2 transform with kernel e^{+2πijk/count} over complex
// pairs already in bit-reversed order. `stride` steps through a twiddle
// table made for a longer transform.
void ComplexTransform(std::size_t count, double* z, const double* twiddle, std::size_t stride) {
  for (std::size_t start = 0; start < count; start += 2) {
    const double xr = z[2 * start], xi = z[2 * start + 1];
    const double yr = z[2 * start + 2], yi = z[2 * start + 3];
    z[2 * start] = xr + yr;
    z[2 * start + 1] = xi + yi;
    z[2 * start + 2] = xr - yr;
    z[2 * start + 3] = xi - yi;
  }
  for (std::size_t len = 4; len <= count; len <<= 1) {
    const std::size_t half = len / 2;
    const std::size_t step = (count / len) * stride;
    for (std::size_t j = 0; j < half; ++j) {
      const double wr = twiddle[2 * j * step];
      const double wi = twiddle[2 * j * step + 1];
      for (std::size_t top = j; top < count; top += len) {
        double* u = z + 2 * top;
        double* v = z + 2 * (top + half);
        const double vr = wr * v[0] - wi * v[1];
        const double vi = wr * v[1] + wi * v[0];
        v[0] = u[0] - vr;
        v[1] = u[1] - vi;
        u[0] = u[0] + vr;
        u[1] = u[1] + vi;
      }
    }
  }
}

// Turns the half-length complex spectrum Z of the even/odd pairs into the
// spectrum of the real input, bins k and N−k at a time.
void SplitRealSpectrum(std::size_t n, double* a, const double* split, std::size_t stride) {
  const std::size_t half = n / 2;
  // Bin half/2 pairs with itself and needs no change.
  for (std::size_t k = 1; 2 * k < half; ++k) {
    double* zk = a + 2 * k;
    double* zm = a + 2 * (half - k);
    const double er = 0.5 * (zk[0] + zm[0]);
    const double ei = 0.5 * (zk[1] - zm[1]);
    const double orr = 0.5 * (zk[1] + zm[1]);
    const double oi = -0.5 * (zk[0] - zm[0]);
    const double wr = split[2 * k * stride];
    const double wi = split[2 * k * stride + 1];
    const double pr = wr * orr - wi * oi;
    const double pi = wr * oi + wi * orr;
    zk[0] = er + pr;
    zk[1] = ei + pi;
    zm[0] = er - pr;
    zm[1] = pi - ei;
  }
}

}  // namespace

void RealFft(std::size_t n, int direction, double* a, RealFftTables& tables) {
  if (direction != 1 || !IsPowerOfTwo(n)) return;
  if (tables.builtFor < n) BuildTables(n, tables);
  const std::size_t stride = tables.builtFor / n;
  const std::size_t half = n / 2;
  if (half > 1) {
    BitReverse(half, a);
    ComplexTransform(half, a, tables.twiddle.data(), stride);
    SplitRealSpectrum(n, a, tables.split.data(), stride);
  }
  const double x = a[0];
  const double y = a[1];
  a[0] = x + y;
  a[1] = x - y;
}

}  // namespace tarvel
