/*
 * Runs whole conversions on samples made in code and returns what the tests compare. Convert fills
 * a StoreFixture, lets LevelConvert work on it, checks the state it leaves and reads the output
 * back while the fixture still exists. Its outcome then goes through RecordDigest, which appends a
 * line to a file if the environment names one. LevelOf bypasses the driver and calls the copying
 * and measuring passes itself.
 */
#include "conversion_helpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "convert/level_convert.h"
#include "level/level_scale.h"
#include "level/measure_level.h"
#include "level/working_copy.h"

namespace tarvel::testing {
namespace {

// 64-bit FNV-1a, taking the low byte of each sample first, so the hash does not depend on the
// machine's byte order.
std::uint64_t Fnv1a(const std::vector<std::int16_t>& samples) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const std::int16_t sample : samples) {
    for (const int shift : {0, 8}) {
      hash ^= (static_cast<std::uint16_t>(sample) >> shift) & 0xFF;
      hash *= 1099511628211ull;
    }
  }
  return hash;
}

// The %a form loses no bits, so a difference in the last bit of a figure still shows in the
// digest.
std::string Exact(const std::optional<double>& value) {
  if (!value) return "-";
  char text[40];
  std::snprintf(text, sizeof text, "%a", *value);
  return text;
}

// With TARVEL_OUTPUT_DIGESTS set, each conversion's output and figures go
// into that file, one line each, so that builds for other systems can be
// compared with this one input for input (scripts/windows-identity.sh).
void RecordDigest(const Converted& out) {
  const char* file = std::getenv("TARVEL_OUTPUT_DIGESTS");
  if (file == nullptr || *file == '\0') return;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = test == nullptr ? "?" : std::string(test->test_suite_name()) + "." + test->name();
  // Numbers the conversions within each test, name#0, name#1 and so on, so that lines from two
  // builds can be paired.
  static std::map<std::string, int> calls;
  const int call = calls[name]++;
  // Appending keeps the lines of earlier conversions; binary mode keeps the newline a single byte
  // on Windows too.
  if (std::FILE* digests = std::fopen(file, "ab")) {
    const ConversionResult& r = out.result;
    std::fprintf(digests, "%s#%d %d %016llx %s %s %s %s %s %s\n", name.c_str(), call, static_cast<int>(out.code),
                 static_cast<unsigned long long>(Fnv1a(out.raw)), Exact(r.inputDb).c_str(), Exact(r.outputDb).c_str(),
                 Exact(r.distortion).c_str(), Exact(r.repair).c_str(), Exact(r.lowGain).c_str(),
                 Exact(r.highGain).c_str());
    std::fclose(digests);
  }
}

}  // namespace

Converted Convert(const std::vector<std::int16_t>& samples, int channels, double targetDb, Backing backing,
                ConversionOptions options, int cores, const Kernels* kernels) {
  const auto frames = static_cast<std::int64_t>(samples.size() / channels);
  StoreFixture fx(channels, frames, backing);
  testing::WriteRaw(fx.store, samples);
  fx.ctx.options = options;
  if (cores > 1) fx.ctx.cores = std::make_shared<CoreBudget>(cores);
  if (kernels != nullptr) fx.ctx.kernels = kernels;
  fx.state.conversionRunning = true;
  ConversionJob job{targetDb};
  Converted out;
  out.code = LevelConvert(job, fx.ctx);
  EXPECT_EQ(job.result, out.code);
  EXPECT_FALSE(fx.state.conversionRunning.load());
  // A failed conversion may have released the store, so the output is read only after success and
  // raw otherwise stays empty.
  if (out.code == kDone) {
    EXPECT_EQ(fx.state.progressPercent.load(), 100);
    out.raw = testing::ReadRaw(fx.store);
  }
  out.result = fx.result;
  out.unitsDone = fx.ctx.unitsDone;
  RecordDigest(out);
  return out;
}

double LevelOf(const std::vector<std::int16_t>& samples, int channels) {
  const auto frames = static_cast<std::int64_t>(samples.size() / channels);
  StoreFixture fx(channels, frames, Backing::Memory);
  testing::WriteRaw(fx.store, samples);
  fx.ctx.totalUnits = 1.0;
  EXPECT_EQ(ToWorkingCopy(fx.ctx), kDone);
  EXPECT_EQ(MeasureLevel(0, fx.ctx), kDone);
  return AmplitudeToDb(fx.ctx.figures.levelAmplitude);
}

}  // namespace tarvel::testing
