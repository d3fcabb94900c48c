#include "level/rounded_math.h"

#include <cmath>
#include <limits>

// Compiled with -ffp-contract=off like the rest: no fused multiply-add may
// change the error-free transformations below.

namespace tarvel::rounded {
namespace {

// A value hi + lo with |lo| <= ulp(hi) / 2.
struct Dd {
  double hi;
  double lo;
};

Dd TwoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

Dd QuickTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// Dekker's product: exact without a fused multiply-add.
Dd TwoProd(double a, double b) {
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  const double p = a * b;
  const double ta = kSplit * a;
  const double ah = ta - (ta - a);
  const double al = a - ah;
  const double tb = kSplit * b;
  const double bh = tb - (tb - b);
  const double bl = b - bh;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

Dd Add(Dd a, Dd b) {
  const Dd s = TwoSum(a.hi, b.hi);
  const Dd t = TwoSum(a.lo, b.lo);
  Dd r = QuickTwoSum(s.hi, s.lo + t.hi);
  return QuickTwoSum(r.hi, r.lo + t.lo);
}

Dd Neg(Dd a) { return {-a.hi, -a.lo}; }

Dd Mul(Dd a, Dd b) {
  const Dd p = TwoProd(a.hi, b.hi);
  return QuickTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

Dd Div(Dd a, Dd b) {
  const double q1 = a.hi / b.hi;
  Dd r = Add(a, Neg(Mul(b, {q1, 0.0})));
  const double q2 = r.hi / b.hi;
  r = Add(r, Neg(Mul(b, {q2, 0.0})));
  const double q3 = r.hi / b.hi;
  return Add(QuickTwoSum(q1, q2), {q3, 0.0});
}

Dd Scale(Dd a, int exponent) { return {std::ldexp(a.hi, exponent), std::ldexp(a.lo, exponent)}; }

double Round(Dd a) { return a.hi + a.lo; }

constexpr Dd kLn2{0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};
constexpr Dd kLn10{0x1.26bb1bbb55516p+1, -0x1.f48ad494ea3e9p-53};
constexpr Dd kLog10E{0x1.bcb7b1526e50ep-2, 0x1.95355baaafad3p-57};

// Terms smaller than this relative to the sum no longer count.
constexpr double kNegligible = 0x1p-112;

// ln(m) for m in [√½, √2]: 2·atanh(s) with s = (m − 1)/(m + 1), |s| < 0.172.
Dd LnNearOne(double m) {
  const Dd s = Div({m - 1.0, 0.0}, TwoSum(m, 1.0));  // m − 1 is exact here
  const Dd s2 = Mul(s, s);
  Dd power = s;
  Dd sum = s;
  for (int n = 3; n < 200; n += 2) {
    power = Mul(power, s2);
    const Dd term = Div(power, {static_cast<double>(n), 0.0});
    sum = Add(sum, term);
    if (std::fabs(term.hi) <= kNegligible * std::fabs(sum.hi)) break;
  }
  return Scale(sum, 1);
}

// e^r for |r| <= 0.35, by its series.
Dd ExpSmall(Dd r) {
  Dd sum{1.0, 0.0};
  Dd term{1.0, 0.0};
  for (int n = 1; n < 60; ++n) {
    term = Div(Mul(term, r), {static_cast<double>(n), 0.0});
    sum = Add(sum, term);
    if (std::fabs(term.hi) <= kNegligible) break;
  }
  return sum;
}

// The series of cos (odd = false) or sin (odd = true) at x.
Dd TrigSeries(double x, bool odd) {
  const Dd x2 = TwoProd(x, x);
  Dd term = odd ? Dd{x, 0.0} : Dd{1.0, 0.0};
  Dd sum = term;
  for (int n = odd ? 2 : 1; n < 80; n += 2) {
    // term · (−x²) / (n (n + 1)) for cos from n = 1, for sin from n = 2.
    term = Div(Mul(term, Neg(x2)), {static_cast<double>(n) * (n + 1), 0.0});
    sum = Add(sum, term);
    if (std::fabs(term.hi) <= kNegligible * std::fabs(sum.hi)) break;
  }
  return sum;
}

}  // namespace

double Log10(double x) {
  if (std::isnan(x) || x < 0.0) return std::numeric_limits<double>::quiet_NaN();
  if (x == 0.0) return -std::numeric_limits<double>::infinity();
  if (std::isinf(x)) return x;
  int exponent = 0;
  double m = std::frexp(x, &exponent);  // [0.5, 1), exact
  if (m < 0x1.6a09e667f3bcdp-1) {       // below √½: take [1, √2) instead
    m *= 2.0;
    --exponent;
  }
  const Dd ln = Add(Mul(kLn2, {static_cast<double>(exponent), 0.0}), LnNearOne(m));
  return Round(Mul(ln, kLog10E));
}

double Exp10(double x) {
  if (std::isnan(x)) return x;
  if (x > 309.0) return std::numeric_limits<double>::infinity();
  if (x < -330.0) return 0.0;
  const Dd y = Mul({x, 0.0}, kLn10);
  const double k = std::nearbyint(y.hi / kLn2.hi);
  const Dd r = Add(y, Neg(Mul(kLn2, {k, 0.0})));
  const Dd e = ExpSmall(r);
  const int shift = static_cast<int>(k);
  // Below the normal range the scaling itself rounds: do it once, at the end.
  if (shift < -1000) return std::ldexp(Round(Scale(e, -1000)), shift + 1000);
  return Round(Scale(e, shift));
}

double Cos(double x) {
  if (!(std::fabs(x) <= 4.0)) return std::numeric_limits<double>::quiet_NaN();
  return Round(TrigSeries(x, false));
}

double Sin(double x) {
  if (!(std::fabs(x) <= 4.0)) return std::numeric_limits<double>::quiet_NaN();
  return Round(TrigSeries(x, true));
}

}  // namespace tarvel::rounded
