#pragma once
// Two doubles handled as one value: a complex number (re, im) or the left
// and right sample of a stereo frame. Every operation works lane by lane
// with exactly the scalar IEEE arithmetic (no contraction, no
// reassociation), so code written with pairs gives the same bits as the
// same code written with two doubles; it only runs in fewer instructions.

#include <cmath>
#include <cstring>

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define TARVEL_SSE2_SQRT 1
#include <emmintrin.h>
#endif

namespace tarvel {

#if defined(__GNUC__) || defined(__clang__)

using DoublePair = double __attribute__((vector_size(16)));

inline DoublePair SwapLanes(DoublePair v) {
#if defined(__clang__)
  return __builtin_shufflevector(v, v, 1, 0);
#else
  using Mask = long long __attribute__((vector_size(16)));
  return __builtin_shuffle(v, Mask{1, 0});
#endif
}

#else

struct DoublePair {
  double lane[2];
  double operator[](int i) const { return lane[i]; }
};
inline DoublePair operator+(DoublePair a, DoublePair b) { return {a[0] + b[0], a[1] + b[1]}; }
inline DoublePair operator-(DoublePair a, DoublePair b) { return {a[0] - b[0], a[1] - b[1]}; }
inline DoublePair operator*(DoublePair a, DoublePair b) { return {a[0] * b[0], a[1] * b[1]}; }
inline DoublePair operator*(double a, DoublePair b) { return {a * b[0], a * b[1]}; }
inline DoublePair operator*(DoublePair a, double b) { return {a[0] * b, a[1] * b}; }
inline DoublePair operator/(DoublePair a, double b) { return {a[0] / b, a[1] / b}; }
inline DoublePair SwapLanes(DoublePair v) { return {v[1], v[0]}; }

#endif

// Correctly rounded square root of each lane, as std::sqrt gives.
inline DoublePair SqrtLanes(DoublePair v) {
#if defined(TARVEL_SSE2_SQRT)
  return reinterpret_cast<DoublePair>(_mm_sqrt_pd(reinterpret_cast<__m128d>(v)));
#else
  return DoublePair{std::sqrt(v[0]), std::sqrt(v[1])};
#endif
}

// (first lanes of a and b), (second lanes of a and b).
inline DoublePair FirstLanes(DoublePair a, DoublePair b) { return DoublePair{a[0], b[0]}; }
inline DoublePair SecondLanes(DoublePair a, DoublePair b) { return DoublePair{a[1], b[1]}; }

inline DoublePair MakePair(double first, double second) { return DoublePair{first, second}; }

inline DoublePair LoadPair(const double* p) {
  DoublePair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void StorePair(double* p, DoublePair v) { std::memcpy(p, &v, sizeof v); }

// The two float slots of a working-copy frame, widened exactly to doubles.
inline DoublePair LoadFloatPair(const float* p) {
#if defined(__GNUC__) || defined(__clang__)
  using FloatPair = float __attribute__((vector_size(8)));
  FloatPair v;
  std::memcpy(&v, p, sizeof v);
  return __builtin_convertvector(v, DoublePair);
#else
  return DoublePair{p[0], p[1]};
#endif
}

// Stores both lanes as floats (rounded to nearest, as a scalar cast does).
inline void StoreFloatPair(float* p, DoublePair v) {
#if defined(__GNUC__) || defined(__clang__)
  using FloatPair = float __attribute__((vector_size(8)));
  const FloatPair f = __builtin_convertvector(v, FloatPair);
  std::memcpy(p, &f, sizeof f);
#else
  p[0] = static_cast<float>(v[0]);
  p[1] = static_cast<float>(v[1]);
#endif
}

}  // namespace tarvel
