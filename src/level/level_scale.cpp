/*
 * Converts between amplitude and level: 3276.7 is 80 dB, a tenth of full scale.
 */
#include "level/level_scale.h"

#include "level/rounded_math.h"

namespace tarvel {

double AmplitudeToDb(double amplitude) {
  // Negated so that NaN lands here too.
  if (!(amplitude > 0.0)) return 0.0;
  return 20.0 * rounded::Log10(amplitude / kFullScale) + 100.0;
}

double DbToAmplitude(double level) {
  const double capped = level > 100.0 ? 100.0 : level;
  return kFullScale * rounded::Exp10((capped - 100.0) / 20.0);
}

}  // namespace tarvel
