#pragma once
// The level scale: amplitudes in 16-bit sample units, full scale (32767)
// is 100 dB. Both ways are correctly rounded (level/rounded_math.h): the
// target amplitude and the tone control's weights are the same bits on
// every platform.

namespace tarvel {

inline constexpr double kFullScale = 32767.0;

// 20·log10(a / 32767) + 100 for a > 0; 0 for anything else (NaN included).
double AmplitudeToDb(double amplitude);

// 32767·10^((d − 100) / 20), with d capped at 100: never above full scale.
double DbToAmplitude(double level);

}  // namespace tarvel
