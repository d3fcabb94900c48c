#include "level/level_scale.h"

#include <cmath>

namespace tarvel {

double AmplitudeToDb(double amplitude) {
  if (!(amplitude > 0.0)) return 0.0;
  return 20.0 * std::log10(amplitude / kFullScale) + 100.0;
}

double DbToAmplitude(double level) {
  const double capped = level > 100.0 ? 100.0 : level;
  return kFullScale * std::pow(10.0, (capped - 100.0) / 20.0);
}

}  // namespace tarvel
