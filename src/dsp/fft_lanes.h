#pragma once
// Four double lanes for the real FFT (real_fft.cpp), in two shapes with the
// same lane-by-lane IEEE arithmetic: two SSE2 registers, or one AVX
// register used only inside functions compiled for AVX2. The transform
// keeps complex values as two of them: real parts and imaginary parts.

#include <array>
#include <cstddef>
#include <cstring>

#include "dsp/double_pair.h"
#include "dsp/vector_width.h"

#if defined(__GNUC__) || defined(__clang__)
// The 32-byte lane type only lives inside functions that are inlined into
// the AVX2 entry point; the note about passing it without AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#if defined(__GNUC__) || defined(__clang__)
#define TARVEL_FFT_INLINE inline __attribute__((always_inline))
#else
#define TARVEL_FFT_INLINE inline
#endif

namespace tarvel::fft {

constexpr std::size_t kLanes = 4;
// After de-interleaving four complex values, lane l holds value kDealt[l].
constexpr std::array<std::size_t, kLanes> kDealt{0, 2, 1, 3};

// Four lanes in two SSE2 registers.
struct Sse2Lanes {
  DoublePair lo;
  DoublePair hi;
};
TARVEL_FFT_INLINE Sse2Lanes operator+(const Sse2Lanes& a, const Sse2Lanes& b) { return {a.lo + b.lo, a.hi + b.hi}; }
TARVEL_FFT_INLINE Sse2Lanes operator-(const Sse2Lanes& a, const Sse2Lanes& b) { return {a.lo - b.lo, a.hi - b.hi}; }
TARVEL_FFT_INLINE Sse2Lanes operator*(const Sse2Lanes& a, const Sse2Lanes& b) { return {a.lo * b.lo, a.hi * b.hi}; }

template <class V>
V Load(const double* p);
template <class V>
V Splat(double x);
template <class V>
V LoadSplat(const double* p);  // p[0] in every lane; the tables hold it twice
template <class V>
V LoadReversed(const double* p);  // lane l = p[3 - l]

// Two lanes alone, for the lane-wise column stages of the SSE2 path.
template <>
TARVEL_FFT_INLINE DoublePair Load<DoublePair>(const double* p) { return LoadPair(p); }
template <>
TARVEL_FFT_INLINE DoublePair Splat<DoublePair>(double x) { return MakePair(x, x); }
template <>
TARVEL_FFT_INLINE DoublePair LoadSplat<DoublePair>(const double* p) { return LoadPair(p); }
TARVEL_FFT_INLINE void Store(double* p, const DoublePair& v) { StorePair(p, v); }

template <>
TARVEL_FFT_INLINE Sse2Lanes Load<Sse2Lanes>(const double* p) { return {LoadPair(p), LoadPair(p + 2)}; }
template <>
TARVEL_FFT_INLINE Sse2Lanes Splat<Sse2Lanes>(double x) { return {MakePair(x, x), MakePair(x, x)}; }
template <>
TARVEL_FFT_INLINE Sse2Lanes LoadSplat<Sse2Lanes>(const double* p) {
  const DoublePair v = LoadPair(p);
  return {v, v};
}
template <>
TARVEL_FFT_INLINE Sse2Lanes LoadReversed<Sse2Lanes>(const double* p) {
  return {SwapLanes(LoadPair(p + 2)), SwapLanes(LoadPair(p))};
}
TARVEL_FFT_INLINE void Store(double* p, const Sse2Lanes& v) {
  StorePair(p, v.lo);
  StorePair(p + 2, v.hi);
}

// Four complex values at p (re, im, re, im, …) into real and imaginary
// lanes, in the lane order kDealt.
TARVEL_FFT_INLINE void Deal(const double* p, Sse2Lanes& re, Sse2Lanes& im) {
  const Sse2Lanes a = Load<Sse2Lanes>(p);
  const Sse2Lanes b = Load<Sse2Lanes>(p + 4);
  re = {FirstLanes(a.lo, b.lo), FirstLanes(a.hi, b.hi)};
  im = {SecondLanes(a.lo, b.lo), SecondLanes(a.hi, b.hi)};
}

// Lane l of vi becomes lane i of vl.
TARVEL_FFT_INLINE void Transpose(Sse2Lanes& v0, Sse2Lanes& v1, Sse2Lanes& v2, Sse2Lanes& v3) {
  const Sse2Lanes t0{FirstLanes(v0.lo, v1.lo), FirstLanes(v2.lo, v3.lo)};
  const Sse2Lanes t1{SecondLanes(v0.lo, v1.lo), SecondLanes(v2.lo, v3.lo)};
  const Sse2Lanes t2{FirstLanes(v0.hi, v1.hi), FirstLanes(v2.hi, v3.hi)};
  const Sse2Lanes t3{SecondLanes(v0.hi, v1.hi), SecondLanes(v2.hi, v3.hi)};
  v0 = t0;
  v1 = t1;
  v2 = t2;
  v3 = t3;
}

// Lane l of re and im to p[2l] and p[2l + 1].
TARVEL_FFT_INLINE void StoreInterleaved(double* p, const Sse2Lanes& re, const Sse2Lanes& im) {
  StorePair(p, FirstLanes(re.lo, im.lo));
  StorePair(p + 2, SecondLanes(re.lo, im.lo));
  StorePair(p + 4, FirstLanes(re.hi, im.hi));
  StorePair(p + 6, SecondLanes(re.hi, im.hi));
}

// Lane l of re and im to p[6 - 2l] and p[7 - 2l].
TARVEL_FFT_INLINE void StoreInterleavedReversed(double* p, const Sse2Lanes& re, const Sse2Lanes& im) {
  StorePair(p, SecondLanes(re.hi, im.hi));
  StorePair(p + 2, FirstLanes(re.hi, im.hi));
  StorePair(p + 4, SecondLanes(re.lo, im.lo));
  StorePair(p + 6, FirstLanes(re.lo, im.lo));
}

#if defined(TARVEL_AVX2)
// Four lanes in one AVX register (only touched inside the AVX2 entry point).
using Avx2Lanes = double __attribute__((vector_size(32)));

template <>
TARVEL_FFT_INLINE Avx2Lanes Load<Avx2Lanes>(const double* p) {
  Avx2Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <>
TARVEL_FFT_INLINE Avx2Lanes Splat<Avx2Lanes>(double x) { return Avx2Lanes{x, x, x, x}; }
template <>
TARVEL_FFT_INLINE Avx2Lanes LoadSplat<Avx2Lanes>(const double* p) { return Avx2Lanes{p[0], p[0], p[0], p[0]}; }
template <>
TARVEL_FFT_INLINE Avx2Lanes LoadReversed<Avx2Lanes>(const double* p) {
  const Avx2Lanes v = Load<Avx2Lanes>(p);
  return __builtin_shufflevector(v, v, 3, 2, 1, 0);
}
TARVEL_FFT_INLINE void Store(double* p, const Avx2Lanes& v) { std::memcpy(p, &v, sizeof v); }

TARVEL_FFT_INLINE void Deal(const double* p, Avx2Lanes& re, Avx2Lanes& im) {
  const Avx2Lanes a = Load<Avx2Lanes>(p);
  const Avx2Lanes b = Load<Avx2Lanes>(p + 4);
  re = __builtin_shufflevector(a, b, 0, 4, 2, 6);
  im = __builtin_shufflevector(a, b, 1, 5, 3, 7);
}

TARVEL_FFT_INLINE void Transpose(Avx2Lanes& v0, Avx2Lanes& v1, Avx2Lanes& v2, Avx2Lanes& v3) {
  const Avx2Lanes t0 = __builtin_shufflevector(v0, v1, 0, 4, 2, 6);
  const Avx2Lanes t1 = __builtin_shufflevector(v0, v1, 1, 5, 3, 7);
  const Avx2Lanes t2 = __builtin_shufflevector(v2, v3, 0, 4, 2, 6);
  const Avx2Lanes t3 = __builtin_shufflevector(v2, v3, 1, 5, 3, 7);
  v0 = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
  v1 = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
  v2 = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
  v3 = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

TARVEL_FFT_INLINE void StoreInterleaved(double* p, const Avx2Lanes& re, const Avx2Lanes& im) {
  const Avx2Lanes even = __builtin_shufflevector(re, im, 0, 4, 2, 6);
  const Avx2Lanes odd = __builtin_shufflevector(re, im, 1, 5, 3, 7);
  Store(p, __builtin_shufflevector(even, odd, 0, 1, 4, 5));
  Store(p + 4, __builtin_shufflevector(even, odd, 2, 3, 6, 7));
}

TARVEL_FFT_INLINE void StoreInterleavedReversed(double* p, const Avx2Lanes& re, const Avx2Lanes& im) {
  const Avx2Lanes even = __builtin_shufflevector(re, im, 0, 4, 2, 6);
  const Avx2Lanes odd = __builtin_shufflevector(re, im, 1, 5, 3, 7);
  Store(p, __builtin_shufflevector(odd, even, 2, 3, 6, 7));
  Store(p + 4, __builtin_shufflevector(odd, even, 0, 1, 4, 5));
}
#endif

// ------------------------------------------------------ complex helpers

// A complex value whose parts are lanes (or plain doubles).
template <class V>
struct Complex {
  V re;
  V im;
};

template <class V>
TARVEL_FFT_INLINE Complex<V> operator+(const Complex<V>& a, const Complex<V>& b) { return {a.re + b.re, a.im + b.im}; }
template <class V>
TARVEL_FFT_INLINE Complex<V> operator-(const Complex<V>& a, const Complex<V>& b) { return {a.re - b.re, a.im - b.im}; }

// w·x, always as (wr·xr − wi·xi, wr·xi + wi·xr).
template <class V>
TARVEL_FFT_INLINE Complex<V> Times(const Complex<V>& w, const Complex<V>& x) {
  return {w.re * x.re - w.im * x.im, w.re * x.im + w.im * x.re};
}

template <class V>
TARVEL_FFT_INLINE Complex<V> LoadComplex(const double* re, const double* im, std::size_t at) {
  return {Load<V>(re + at), Load<V>(im + at)};
}

template <class V>
TARVEL_FFT_INLINE void StoreComplex(double* re, double* im, std::size_t at, const Complex<V>& v) {
  Store(re + at, v.re);
  Store(im + at, v.im);
}

}  // namespace tarvel::fft
