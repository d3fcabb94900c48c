#include "simd/kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "simd/sample_rules.h"

namespace tarvel {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Lengths around every vector width and chunk, and starts one frame off
// any alignment a wide load might like.
constexpr std::int64_t kLengths[] = {0, 1, 3, 7, 8, 9, 15, 16, 17, 31, 33, 63, 64, 65, 127, 129, 1000, 4099};
constexpr std::int64_t kStarts[] = {0, 1, 3};
constexpr std::int64_t kPool = 4099 + 8;

// Slot values cycling through `edges`, mixed with a waveform, one set per
// channel; slot 1 of a mono frame holds a marker no kernel may change.
std::vector<float> Slots(const std::vector<float>& edges, int channels, std::uint32_t seed) {
  std::vector<float> x(2 * kPool);
  std::uint32_t r = seed;
  for (std::int64_t f = 0; f < kPool; ++f) {
    for (int c = 0; c < 2; ++c) {
      r = r * 1664525u + 1013904223u;
      const bool edge = (r >> 28) < 5;
      const float wave = std::round(20000.0f * std::sin(0.01f * static_cast<float>(f) + c));
      x[2 * f + c] = edge ? edges[(r >> 8) % edges.size()] : wave;
    }
    if (channels == 1) x[2 * f + 1] = -12345.678f;
  }
  return x;
}

template <typename T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Runs `run` with the portable kernels and with every other version here,
// on every channel count, start and length, and hands both results to
// `same` (which records a failure when they differ).
template <typename Result>
void ForEveryVersion(const std::function<Result(const Kernels&, int channels, std::int64_t start, std::int64_t n)>& run,
                     const std::function<void(const Result& expected, const Result& got, const std::string& where)>& same) {
  const std::vector<const Kernels*> here = KernelsHere();
  if (here.size() == 1) GTEST_SKIP() << "this processor runs only the portable kernels";
  for (int channels : {1, 2}) {
    for (std::int64_t start : kStarts) {
      for (std::int64_t n : kLengths) {
        const Result expected = run(PortableKernels(), channels, start, n);
        for (std::size_t k = 1; k < here.size(); ++k) {
          same(expected, run(*here[k], channels, start, n),
               std::string(here[k]->name) + ", " + std::to_string(channels) + " channels, start " +
                   std::to_string(start) + ", " + std::to_string(n) + " frames");
        }
      }
    }
  }
}

template <typename T>
void ExpectSameBytes(const std::vector<T>& expected, const std::vector<T>& got, const std::string& where) {
  EXPECT_TRUE(SameBytes(expected, got)) << where;
}

// Values at and around every bound a kernel decides by.
const std::vector<float> kSampleEdges = {0.0f,     -0.0f,     0.4f,     -0.4f,     1.0f,     -1.0f,
                                         2.9f,     -2.9f,     32766.99f, 32767.0f, 32767.5f, -32767.0f,
                                         -32767.5f, -32768.0f, 32768.0f, 40000.0f, -40000.0f, 65535.0f,
                                         65535.5f, 65536.0f, -65536.0f, 65537.0f, 1e9f,     -1e30f,
                                         kInf,     -kInf,     1e-40f,   -1e-40f};

TEST(Kernels, ConversionsGiveTheSameBytes) {
  using Result = std::vector<std::int16_t>;
  std::vector<std::int16_t> raw(2 * kPool);
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const std::int16_t edges[] = {-32768, 32767, 0, 1, -1, -32767};
    raw[i] = i % 5 == 0 ? edges[i / 5 % 6] : static_cast<std::int16_t>(i * 7919 % 65536 - 32768);
  }
  // Floats from raw samples, read back as their bytes.
  ForEveryVersion<std::vector<float>>(
      [&](const Kernels& k, int channels, std::int64_t start, std::int64_t n) {
        std::vector<float> x = Slots({0.0f}, channels, 1);
        k.toFloats(raw.data() + channels * start, x.data() + 2 * start, n, channels);
        return x;
      },
      ExpectSameBytes<float>);
  std::vector<float> edges = kSampleEdges;
  edges.push_back(std::nanf(""));  // written as 0
  ForEveryVersion<Result>(
      [&](const Kernels& k, int channels, std::int64_t start, std::int64_t n) {
        const std::vector<float> x = Slots(edges, channels, 2);
        Result out(2 * kPool, 7);
        k.toSamples(x.data() + 2 * start, out.data() + channels * start, n, channels);
        return out;
      },
      ExpectSameBytes<std::int16_t>);
}

TEST(Kernels, FrameScansFindTheSameEnvelopeAndFigures) {
  struct Result {
    std::vector<std::uint16_t> envelope;
    FrameScan scan;
  };
  // Fractions and extremes; whole numbers up to the limit, where `whole`
  // holds; and the same with the first whole number past the limit.
  const std::vector<float> whole = {0.0f, -0.0f, 1.0f, -1.0f, 32767.0f, -32768.0f, 65535.0f, 65536.0f, -65536.0f};
  const std::vector<float> beyond = {0.0f, 1.0f, -32768.0f, 65536.0f, -65537.0f};
  // Starting figures: fresh, and carried from an earlier part.
  for (const std::vector<float>* edges : {&kSampleEdges, &whole, &beyond})
  for (const FrameScan from : {FrameScan{}, FrameScan{70000.0f, 3.0f, -2.0f, true}}) {
    ForEveryVersion<Result>(
        [&](const Kernels& k, int channels, std::int64_t start, std::int64_t n) {
          const std::vector<float> x = Slots(*edges, channels, 3);
          Result r{std::vector<std::uint16_t>(kPool, 7), from};
          k.scanFrames(x.data() + 2 * start, r.envelope.data() + start, n, channels, r.scan);
          return r;
        },
        [](const Result& expected, const Result& got, const std::string& where) {
          EXPECT_TRUE(SameBytes(expected.envelope, got.envelope)) << where;
          // The sign of a zero extreme is not kept (the graphs truncate it).
          EXPECT_EQ(expected.scan.peak, got.scan.peak) << where;
          EXPECT_EQ(expected.scan.hi, got.scan.hi) << where;
          EXPECT_EQ(expected.scan.lo, got.scan.lo) << where;
          EXPECT_EQ(expected.scan.whole, got.scan.whole) << where;
        });
  }
}

// Whole numbers only (the kernel's contract), the largest magnitudes
// included, with and without lagging samples, from several running sums:
// rising (every chunk takes the exact path), near the largest value, and
// far below it.
TEST(Kernels, WholeSlidingSumsAgree) {
  const std::vector<float> edges = {0.0f, 1.0f, -1.0f, 65536.0f, -65536.0f, 32767.0f, -32768.0f, 30000.0f};
  for (const WholeSum from : {WholeSum{0, 0}, WholeSum{5'000'000'000'000, 5'000'000'000'100},
                              WholeSum{-3, std::numeric_limits<std::int64_t>::min()},
                              WholeSum{100, 2'000'000'000'000'000}}) {
    for (bool lagging : {false, true}) {
      ForEveryVersion<WholeSum>(
          [&](const Kernels& k, int channels, std::int64_t start, std::int64_t n) {
            const std::vector<float> cur = Slots(edges, channels, 4);
            const std::vector<float> lag = Slots(edges, channels, 5);
            WholeSum s = from;
            k.slideWhole(s, cur.data() + 2 * start, lagging ? lag.data() + 2 * start : nullptr, n, channels);
            return s;
          },
          [](const WholeSum& expected, const WholeSum& got, const std::string& where) {
            EXPECT_EQ(expected.sum, got.sum) << where;
            EXPECT_EQ(expected.largest, got.largest) << where;
          });
    }
  }
}

TEST(Kernels, GainsAndScalingGiveTheSameBytes) {
  std::vector<float> edges = kSampleEdges;
  edges.push_back(std::nanf(""));  // written back as 0 by the gains
  std::vector<double> gains(65536);
  for (std::size_t e = 0; e < gains.size(); ++e) gains[e] = e == 0 ? 2.5 : 32767.0 / static_cast<double>(e);
  std::vector<std::uint16_t> envelope(kPool);
  for (std::size_t f = 0; f < envelope.size(); ++f) envelope[f] = static_cast<std::uint16_t>(f * 977 % 65536);
  const auto inPlace = [&](const std::function<void(const Kernels&, float*, std::int64_t, std::int64_t, int)>& apply) {
    ForEveryVersion<std::vector<float>>(
        [&](const Kernels& k, int channels, std::int64_t start, std::int64_t n) {
          std::vector<float> x = Slots(edges, channels, 6);
          apply(k, x.data() + 2 * start, start, n, channels);
          return x;
        },
        ExpectSameBytes<float>);
  };
  inPlace([&](const Kernels& k, float* x, std::int64_t start, std::int64_t n, int channels) {
    k.gainByEnvelope(gains.data(), envelope.data() + start, x, n, channels);
  });
  for (double g : {0.0, 0.37, 1.0, 4.6175, 20.0, 1e300}) {
    SCOPED_TRACE(g);
    inPlace([&](const Kernels& k, float* x, std::int64_t, std::int64_t n, int channels) { k.gainFlat(g, x, n, channels); });
  }
  for (double scale : {0.75, 0.8765432109, 1.0}) {
    SCOPED_TRACE(scale);
    inPlace([&](const Kernels& k, float* x, std::int64_t, std::int64_t n, int channels) { k.scale(scale, x, n, channels); });
  }
}

TEST(Kernels, AmplitudeCountsAgree) {
  std::vector<float> edges = kSampleEdges;
  edges.push_back(std::nanf(""));  // counted in the top bin
  ForEveryVersion<std::vector<std::uint32_t>>(
      [&](const Kernels& k, int channels, std::int64_t start, std::int64_t n) {
        const std::vector<float> x = Slots(edges, channels, 7);
        std::vector<std::uint32_t> counts0(32768, 1), counts1(32768, 2);
        k.countAmplitudes(x.data() + 2 * start, n, channels, counts0.data(), counts1.data());
        for (std::size_t b = 0; b < counts0.size(); ++b) counts0[b] += counts1[b];
        return counts0;
      },
      ExpectSameBytes<std::uint32_t>);
}

TEST(Kernels, QuietRunsEndAtTheSameFrame) {
  const float threshold = 27851.951f;
  std::vector<float> x(2 * kPool, 100.0f);
  // Loud values (the threshold itself, above, beyond, a NaN) here and there
  // in either slot; the quiet stretches between them have every length.
  const float loud[] = {threshold, -threshold, 30000.0f, -kInf, std::nanf("")};
  std::int64_t f = 5;
  for (int k = 0; f < kPool; ++k, f += 1 + k % 37) x[2 * f + k % 2] = loud[k % 5];
  x[2 * 40] = std::nextafter(threshold, 0.0f);  // just below: quiet
  ForEveryVersion<std::vector<std::int64_t>>(
      [&](const Kernels& k, int, std::int64_t start, std::int64_t n) {
        std::vector<std::int64_t> ends;
        for (int channel : {0, 1}) {
          for (std::int64_t from = start; from < start + n; from += 1 + ends.back()) {
            ends.push_back(k.quietFrames(x.data() + 2 * from, start + n - from, channel, threshold));
          }
        }
        return ends;
      },
      ExpectSameBytes<std::int64_t>);
}

}  // namespace
}  // namespace tarvel
