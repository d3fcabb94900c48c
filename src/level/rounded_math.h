#pragma once
// The elementary functions whose results decide output bytes, correctly
// rounded and computed with nothing but IEEE additions, multiplications and
// divisions, so that every platform gets the same bits: the C libraries
// differ (Windows's cos, sin, log10 and pow are one unit in the last place
// off glibc's for a small share of arguments). Each result is worked out in
// double-double arithmetic (about 106 bits) and rounded once. They are slow
// next to the C library's (a microsecond a call): for tables made once and
// for a few thousand calls per file, not for per-sample loops.

namespace tarvel::rounded {

// log10(x) for finite x > 0; NaN for x <= 0 or NaN, +inf for +inf.
double Log10(double x);
// 10^x; 0 below about -324, +inf above about 308.
double Exp10(double x);
// cos(x) and sin(x) for |x| <= 4 (the angles the core uses lie within
// [0, π]); NaN outside.
double Cos(double x);
double Sin(double x);

}  // namespace tarvel::rounded
