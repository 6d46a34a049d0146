#include "simulation/medium/radius_functions.h"

#include <cmath>
#include <numbers>

#include "simulation/numbers/elementary.h"

namespace photonsim {
namespace {

// Terms are added until they fall below this share of the sum.
constexpr double SeriesTolerance = 0x1p-60;
constexpr int MostTerms = 100000;
// erf's series for |y| up to this, erfc's continued fraction past it, with
// this many terms: at y = 2 its error is below 1e-17.
constexpr double SeriesReach = 2.0;
constexpr int FractionTerms = 160;

// erf(y) = 2/√π Σ (-1)^n y^(2n+1) / (n! (2n + 1)).
double ErfSeries(double y) {
  const double y2 = y * y;
  double power = y, sum = y;
  for (int n = 1; n < MostTerms; ++n) {
    power *= -y2 / n;
    const double term = power / (2 * n + 1);
    sum += term;
    if (std::abs(term) < SeriesTolerance * std::abs(sum)) break;
  }
  return 2 / std::sqrt(std::numbers::pi) * sum;
}

// erfc(y) for y > SeriesReach: e^(-y²)/√π · 1/(y + (1/2)/(y + 1/(y + (3/2)/(y + ...)))),
// evaluated from its last term back.
double ErfcFraction(double y) {
  double tail = y;
  for (int k = FractionTerms; k >= 1; --k) tail = y + (k / 2.0) / tail;
  return Exp(-(y * y)) / (std::sqrt(std::numbers::pi) * tail);
}

double Erfc(double y) {
  if (y > SeriesReach) return ErfcFraction(y);
  if (y < -SeriesReach) return 2 - ErfcFraction(-y);
  return 1 - ErfSeries(y);
}

// Stirling's series beyond its leading terms: ln Γ(z) - ((z - 1/2) ln z - z
// + ln √(2π)), to 1/z^9, which leaves out less than 1e-16 from z = 16 on.
constexpr double StirlingReach = 16;
constexpr double HalfLogTwoPi = 0.91893853320467274178;
double StirlingSeries(double z) {
  const double inverse = 1 / z, inverse2 = inverse * inverse;
  return inverse *
         (1.0 / 12 - inverse2 * (1.0 / 360 - inverse2 * (1.0 / 1260 - inverse2 * (1.0 / 1680 - inverse2 / 1188))));
}

// ln of x^a e^-x / Γ(a), the factor both incomplete functions share. For a
// large shape its terms, each of the order of a, nearly cancel: written as
// a (ln(1 + t) - t) + ln √a - ln √(2π) - series, t = (x - a) / a, they do not.
double LogGammaFactor(double a, double x) {
  if (a < StirlingReach) return a * Log(x) - x - LogGamma(a);
  const double t = (x - a) / a;
  return a * (Log1p(t) - t) + Log(a) / 2 - HalfLogTwoPi - StirlingSeries(a);
}

}  // namespace

double NormalDistribution(double x) { return Erfc(-x / std::numbers::sqrt2) / 2; }

double LogGamma(double z) {
  double product = 1.0;  // Γ(z) = Γ(z + n) / (z (z + 1) ... (z + n - 1))
  for (; z < StirlingReach; z += 1) product *= z;
  return (z - 0.5) * Log(z) - z + HalfLogTwoPi + StirlingSeries(z) - Log(product);
}

IncompleteGamma RegularizedGamma(double a, double x) {
  if (!(x > 0)) return {0.0, 1.0};
  if (x < a + 1) {
    // P(a, x) = x^a e^-x / Γ(a + 1) · Σ x^n / ((a + 1) ... (a + n)).
    double term = 1 / a, sum = term;
    for (int n = 1; n < MostTerms; ++n) {
      term *= x / (a + n);
      sum += term;
      if (term < SeriesTolerance * sum) break;
    }
    const double lower = Exp(LogGammaFactor(a, x)) * sum;
    return {lower, 1 - lower};
  }
  // Q(a, x) by its continued fraction, in Lentz's way.
  constexpr double Tiny = 1e-300;
  double b = x + 1 - a, c = 1 / Tiny, d = 1 / b, fraction = d;
  for (int i = 1; i < MostTerms; ++i) {
    const double an = -i * (i - a);
    b += 2;
    d = an * d + b;
    if (std::abs(d) < Tiny) d = Tiny;
    c = b + an / c;
    if (std::abs(c) < Tiny) c = Tiny;
    d = 1 / d;
    const double step = d * c;
    fraction *= step;
    if (std::abs(step - 1) < SeriesTolerance) break;
  }
  const double upper = Exp(LogGammaFactor(a, x)) * fraction;
  return {1 - upper, upper};
}

}  // namespace photonsim
