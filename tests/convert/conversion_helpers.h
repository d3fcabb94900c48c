#pragma once
// Whole conversions of samples made in code, for the driver tests.

#include <cstdint>
#include <vector>

#include "level/conversion_context.h"
#include "level/store_fixture.h"

namespace tarvel::testing {

struct Converted {
  ResultCode code = kFailed;
  std::vector<std::int16_t> raw;
  ConversionResult result;
  double unitsDone = 0.0;
};

// LevelConvert over a store holding `samples`; checks the running flag, the
// job result and (on success) the final progress on the way. `cores` > 1
// lends the conversion that many cores (helper threads in memory mode);
// `kernels`, when given, replaces the processor's chosen kernel version.
Converted Convert(const std::vector<std::int16_t>& samples, int channels, double targetDb, Backing backing,
                ConversionOptions options = {}, int cores = 1, const Kernels* kernels = nullptr);

// The level of 16-bit samples as the measurement sees it.
double LevelOf(const std::vector<std::int16_t>& samples, int channels);

}  // namespace tarvel::testing
