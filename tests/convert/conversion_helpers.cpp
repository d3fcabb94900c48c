#include "conversion_helpers.h"

#include <gtest/gtest.h>

#include "convert/level_convert.h"
#include "level/level_scale.h"
#include "level/measure_level.h"
#include "level/working_copy.h"

namespace tarvel::testing {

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
  if (out.code == kDone) {
    EXPECT_EQ(fx.state.progressPercent.load(), 100);
    out.raw = testing::ReadRaw(fx.store);
  }
  out.result = fx.result;
  out.unitsDone = fx.ctx.unitsDone;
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
