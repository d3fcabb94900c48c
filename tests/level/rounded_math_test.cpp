#include "level/rounded_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace tarvel {
namespace {

// FNV-1a over the bits of the values.
std::uint64_t Fingerprint(const std::vector<double>& values) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (double v : values) {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i, bits >>= 8) hash = (hash ^ (bits & 0xff)) * 0x100000001b3ull;
  }
  return hash;
}

// The angles whose cosines and sines the FFT's tables hold, for every
// length up to 2^16, and the tone control's corner angles.
std::vector<double> CoreAngles() {
  std::vector<double> angles;
  for (std::size_t length = 8; length <= (1u << 16); length *= 2) {
    const std::size_t eighth = length / 8;
    for (std::size_t k = 0; k <= eighth; ++k) {
      angles.push_back(std::numbers::pi / 4 * (static_cast<double>(k) / static_cast<double>(eighth)));
    }
  }
  for (double f : {120.0, 7000.0}) angles.push_back(2.0 * std::numbers::pi * f / 44100.0);
  return angles;
}

// Arguments as the tone control meets them: amplitudes over many decades,
// made from random bits alone (no library function of the platform).
std::vector<double> LogArguments() {
  std::mt19937_64 random(19);
  std::vector<double> values;
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t bits = random();
    const double mantissa = 1.0 + static_cast<double>(bits >> 12) * 0x1p-52;
    values.push_back(std::ldexp(mantissa, static_cast<int>(bits % 61) - 40));
  }
  return values;
}

std::vector<double> ExpArguments() {
  std::mt19937_64 random(20);
  std::uniform_real_distribution<double> exponent(-8.0, 2.0);
  std::vector<double> values;
  for (int i = 0; i < 200000; ++i) values.push_back(exponent(random));
  for (int tenth = -400; tenth <= 0; ++tenth) values.push_back((tenth / 10.0) / 20.0);  // the targets
  return values;
}

TEST(RoundedMath, ExactWhereTheAnswerIsExact) {
  EXPECT_EQ(rounded::Log10(1.0), 0.0);
  EXPECT_EQ(rounded::Cos(0.0), 1.0);
  EXPECT_EQ(rounded::Sin(0.0), 0.0);
  double power = 1.0;
  for (int k = 0; k <= 22; ++k, power *= 10.0) {
    EXPECT_EQ(rounded::Log10(power), k) << k;
    EXPECT_EQ(rounded::Exp10(k), power) << k;
  }
  EXPECT_TRUE(std::isnan(rounded::Log10(-1.0)));
  EXPECT_EQ(rounded::Log10(0.0), -INFINITY);
  EXPECT_EQ(rounded::Exp10(400.0), INFINITY);
  EXPECT_EQ(rounded::Exp10(-400.0), 0.0);
  EXPECT_GT(rounded::Exp10(-310.0), 0.0);  // subnormal, not flushed
}

// Correctly rounded: each result is the double nearest to the true value,
// told here by the x87's 64-bit long double (both GCC targets have it).
// Where the true value lies so near the midpoint of two doubles that even
// a long double cannot tell (a few in a million), either is taken. The C
// library is no referee: glibc's log10 is one unit off on about 4 % of
// these arguments, its sin on 43 of the 16397 angles of the FFT's tables.
TEST(RoundedMath, EveryResultIsTheNearestDouble) {
  static_assert(std::numeric_limits<long double>::digits == 64, "needs the x87 long double");
  int undecided = 0, total = 0;
  const auto check = [&](double ours, long double truth, const char* what, double x) {
    ++total;
    const double nearest = static_cast<double>(truth);
    if (ours == nearest) return;
    const long double midpoint = (static_cast<long double>(ours) + nearest) / 2;
    const long double margin = std::fabs(truth) * 0x1p-60L;
    if (std::fabs(truth - midpoint) <= margin) {
      ++undecided;
      return;
    }
    ADD_FAILURE() << what << std::hexfloat << " at " << x << ": " << ours << " instead of " << nearest;
  };
  for (double x : LogArguments()) check(rounded::Log10(x), std::log10(static_cast<long double>(x)), "log10", x);
  for (double x : ExpArguments()) check(rounded::Exp10(x), std::pow(10.0L, static_cast<long double>(x)), "exp10", x);
  for (double x : CoreAngles()) {
    check(rounded::Cos(x), std::cos(static_cast<long double>(x)), "cos", x);
    check(rounded::Sin(x), std::sin(static_cast<long double>(x)), "sin", x);
  }
  EXPECT_LT(undecided * 1000, total) << undecided << " of " << total;
}

// The same bits on every platform: these figures were taken on Linux and
// are checked again by the Windows build under Wine.
TEST(RoundedMath, SameBitsOnEveryPlatform) {
  std::vector<double> trig, logs, exps;
  for (double x : CoreAngles()) {
    trig.push_back(rounded::Cos(x));
    trig.push_back(rounded::Sin(x));
  }
  for (double x : LogArguments()) logs.push_back(rounded::Log10(x));
  for (double x : ExpArguments()) exps.push_back(rounded::Exp10(x));
  EXPECT_EQ(Fingerprint(trig), 15294274181748901950ull);
  EXPECT_EQ(Fingerprint(logs), 17974064689238661912ull);
  EXPECT_EQ(Fingerprint(exps), 1042498773792677342ull);
}

}  // namespace
}  // namespace tarvel
