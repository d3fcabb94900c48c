#pragma once
// Integrated loudness (LUFS) and true peak (dBTP) of the raw frames in a
// store, measured with libebur128. Runs on a lane's thread while no worker
// touches the store.

#include <optional>
#include <string>

#include "wav/sample_store.h"

namespace tarvel::cli {

struct Loudness {
  double lufs = 0.0;
  double truePeakDb = 0.0;
};

std::optional<Loudness> MeasureLoudness(SampleStore& store);

// "%.1f", or "-inf" for silence.
std::string LoudnessText(double value);

}  // namespace tarvel::cli
