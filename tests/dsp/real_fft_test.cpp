/*
 * Checks the in-place transform of real blocks against a slow direct sum, an exact four-point case
 * and pure tones. Callers pass one RealFftTables object from call to call; RealFft fills it on
 * first use and extends it for longer blocks. Other tests therefore mix lengths, copy the tables
 * and compare instruction sets bit for bit, since none of these may change a result.
 */
#include "dsp/real_fft.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace tarvel {
namespace {

// The packed layout computed straight from the definition, in long double.
std::vector<double> NaiveDft(const std::vector<double>& x) {
  const std::size_t n = x.size();
  std::vector<double> out(n);
  std::vector<long double> cosine(n), sine(n);
  for (std::size_t i = 0; i < n; ++i) {
    const long double angle = 2.0L * std::numbers::pi_v<long double> * i / n;
    cosine[i] = std::cos(angle);
    sine[i] = std::sin(angle);
  }
  for (std::size_t k = 0; k <= n / 2; ++k) {
    long double re = 0, im = 0;
    for (std::size_t j = 0; j < n; ++j) {
      // Whole turns drop out, so j·k is reduced modulo n and n table entries are enough: for n =
      // 8, j = 5, k = 3 the index is 15 % 8 = 7.
      re += x[j] * cosine[(j * k) % n];
      im += x[j] * sine[(j * k) % n];
    }
    // The sine sums of bins 0 and n/2 are zero, so their real parts share the first two places.
    // For n = 4096 that makes 2 + 2 · 2047 = 4096 values, and the block fits in its own space.
    if (k == 0) out[0] = static_cast<double>(re);
    else if (k == n / 2) out[1] = static_cast<double>(re);
    else {
      out[2 * k] = static_cast<double>(re);
      out[2 * k + 1] = static_cast<double>(im);
    }
  }
  return out;
}

TEST(RealFft, FourPointCaseIsExact) {
  std::vector<double> a{3.0, -1.0, 7.0, 2.0};
  RealFftTables tables;
  RealFft(4, 1, a.data(), tables);
  // The angles are quarter turns, so the factors are 0 and ±1 and nothing rounds. The imaginary
  // part is -1 - 2, not its negative, because the sine sum is taken with a plus sign.
  EXPECT_EQ(a, (std::vector<double>{3 - 1 + 7 + 2, 3 + 1 + 7 - 2, 3 - 7, -1 - 2}));
}

std::vector<double> RandomBlock(std::size_t n, std::mt19937& rng) {
  std::uniform_real_distribution<double> sample(-32768.0, 32767.0);
  std::vector<double> x(n);
  for (double& v : x) v = sample(rng);
  return x;
}

TEST(RealFft, MatchesDefinitionForSeveralLengths) {
  std::mt19937 rng(7);
  RealFftTables tables;  // shared: long lengths extend it, short ones reuse it
  for (std::size_t n : {2u, 8u, 16u, 64u, 512u, 4096u, 32u, 1024u, 4u}) {
    std::vector<double> x = RandomBlock(n, rng);
    const std::vector<double> expected = NaiveDft(x);
    // With 4096 samples of about 18900 rms, the root of this sum is near 1.2 million and the
    // tolerance near 1.3e-8.
    double norm = 0.0;
    for (double v : x) norm += v * v;
    // A few rounding errors per stage, relative to the size of the block.
    const double tolerance = 4.0 * std::numeric_limits<double>::epsilon() *
                             std::log2(static_cast<double>(n)) * std::sqrt(norm);
    RealFft(n, 1, x.data(), tables);
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_NEAR(x[i], expected[i], tolerance) << "n=" << n << " i=" << i;
    }
  }
}

TEST(RealFft, Avx2AndSse2GiveTheSameBits) {
  if (!HasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 rng(11);
  RealFftTables tables;
  for (std::size_t n : {4096u, 32u, 64u, 128u, 256u, 2048u, 8192u, 16u}) {
    std::vector<double> sse2 = RandomBlock(n, rng);
    // A negative zero in the input could lose its sign in one version only; the comparison of bit
    // patterns would show that.
    sse2[n / 3] = -0.0;
    std::vector<double> avx2 = sse2;
    RealFft(n, 1, sse2.data(), tables, Instructions::Sse2);
    RealFft(n, 1, avx2.data(), tables, Instructions::Avx2);
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(sse2[i]), std::bit_cast<std::uint64_t>(avx2[i]))
          << "n=" << n << " i=" << i;
    }
  }
}

TEST(RealFft, ConstantAndPureToneBlocks) {
  constexpr std::size_t n = 4096;
  RealFftTables tables;
  std::vector<double> a(n, 250.0);
  RealFft(n, 1, a.data(), tables);
  EXPECT_DOUBLE_EQ(a[0], n * 250.0);
  for (std::size_t i = 1; i < n; ++i) ASSERT_NEAR(a[i], 0.0, 1e-8);

  // From the first bin to 2047, the last pair before n/2. Each tone completes whole periods in the
  // block, so its energy stays in one bin: 1000 · 4096 / 2 = 2048000.
  for (std::size_t k : {1u, 11u, 650u, 2047u}) {
    std::vector<double> c(n), s(n);
    for (std::size_t j = 0; j < n; ++j) {
      const double angle = 2.0 * std::numbers::pi * static_cast<double>(j * k) / n;
      c[j] = 1000.0 * std::cos(angle);
      s[j] = 1000.0 * std::sin(angle);
    }
    RealFft(n, 1, c.data(), tables);
    RealFft(n, 1, s.data(), tables);
    EXPECT_NEAR(c[2 * k], 1000.0 * n / 2, 1e-6) << k;
    EXPECT_NEAR(c[2 * k + 1], 0.0, 1e-6) << k;
    EXPECT_NEAR(s[2 * k], 0.0, 1e-6) << k;
    EXPECT_NEAR(s[2 * k + 1], 1000.0 * n / 2, 1e-6) << k;
  }
}

TEST(RealFft, TablesAreBuiltOnceAndExtendedForLongerBlocks) {
  RealFftTables tables;
  std::vector<double> a(4096, 1.0);
  RealFft(1024, 1, a.data(), tables);
  EXPECT_EQ(tables.builtFor, 1024u);
  // Unchanged addresses after the shorter calls show that the tables were not allocated anew.
  const double* twiddle = tables.twiddle.data();
  const double* scratch = tables.scratch.data();
  RealFft(1024, 1, a.data(), tables);
  RealFft(256, 1, a.data(), tables);
  RealFft(8, 1, a.data(), tables);
  EXPECT_EQ(tables.twiddle.data(), twiddle);
  EXPECT_EQ(tables.scratch.data(), scratch);
  EXPECT_EQ(tables.builtFor, 1024u);
  RealFft(4096, 1, a.data(), tables);
  EXPECT_EQ(tables.builtFor, 4096u);
}

TEST(RealFft, CopiedTablesGiveTheSameBits) {
  std::mt19937 rng(3);
  RealFftTables tables;
  std::vector<double> once = RandomBlock(4096, rng);
  const std::vector<double> input = once;
  RealFft(4096, 1, once.data(), tables);
  // Copies land at other addresses, so at other offsets from a cache line.
  std::vector<std::vector<char>> spacers;
  for (std::size_t spacer : {8u, 24u, 40u, 56u}) {
    // The spacers stay alive through the loop, so their memory is not handed to the next copy.
    spacers.emplace_back(spacer);
    RealFftTables copy = tables;
    std::vector<double> again = input;
    RealFft(4096, 1, again.data(), copy);
    ASSERT_EQ(std::memcmp(again.data(), once.data(), once.size() * sizeof(double)), 0);
  }
}

TEST(RealFft, IgnoresUnsupportedCalls) {
  std::vector<double> a{1.0, 2.0, 3.0};
  RealFftTables tables;
  RealFft(3, 1, a.data(), tables);
  // Length 2 is accepted with 1 as second argument, so here the -1 alone must cause the refusal.
  // Both calls have to leave data and tables untouched.
  RealFft(2, -1, a.data(), tables);
  EXPECT_EQ(a, (std::vector<double>{1.0, 2.0, 3.0}));
  EXPECT_EQ(tables.builtFor, 0u);
}

}  // namespace
}  // namespace tarvel
