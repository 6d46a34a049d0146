#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "simulation/numbers/double_double.h"
#include "simulation/numbers/elementary.h"

namespace photonsim {

// Below this mean of the smaller share the draw is a sequential search from 0,
// whose cost grows with the mean; from it on BTRD, whose cost does not and
// whose constants hold from it on (Hörmann 1993).
inline constexpr double InversionMeanLimit = 10.0;

// Within this distance of the mode BTRD multiplies the pmf's ratios out.
inline constexpr double BtrdRecurrenceReach = 15.0;

// Up to this many trials (1 - p)^n is multiplied out, cheaper than exp and
// log1p: 1 - p rounded errs by 2^-53 of itself at most, which 8 factors keep
// within 16 units in the last place.
inline constexpr std::uint64_t MultipliedOutTrials = 8;

// log k! - ((k + 1/2) log(k + 1) - (k + 1) + log(2 pi) / 2) for k = 0 to 15,
// rounded from 25 digits.
inline constexpr std::array<double, 16> StirlingCorrections = {
    0.08106146679532725821967026,  0.04134069595540929409382208,  0.02767792568499833914878929,
    0.02079067210376509311152277,  0.01664469118982119216319487,  0.01387612882307074799874573,
    0.01189670994589177009505572,  0.01041126526197209649747857,  0.009255462182712732917728637,
    0.008330563433362871256469319, 0.007573675487951840794972024, 0.006942840107209529865664153,
    0.006408994188004207068439631, 0.005951370112758847735624416, 0.00555473355196280137103869,
    0.005207655919609640440717997};

// The error of Stirling's formula for log k!, k a whole number: the table,
// then the series in 1 / (k + 1), whose first term left out is below 6e-17
// from k = 16 on.
inline double StirlingCorrection(double k) {
  if (k < static_cast<double>(StirlingCorrections.size())) return StirlingCorrections[static_cast<std::size_t>(k)];
  const double x = k + 1;
  const double xx = x * x;
  return (1.0 / 12 - (1.0 / 360 - (1.0 / 1260 - (1.0 / 1680 - 1.0 / (1188 * xx)) / xx) / xx) / xx) / x;
}

// x log(x / mean) + mean - x for mean = x - excess (Loader's bd0): where the
// excess is small its terms cancel, and the series in v = excess / (x + mean)
// sums what is left.
inline double DevianceTerm(double x, double excess) {
  const double mean = x - excess;
  const double sum = x + mean;
  if (std::abs(excess) >= 0.1 * sum) return x * Log(x / mean) - excess;
  const double v = excess / sum;
  const double vv = v * v;
  double deviance = excess * v;
  double term = 2 * x * v;
  for (double odd = 3;; odd += 2) {
    term *= vv;
    const double next = deviance + term / odd;
    if (next == deviance) return deviance;
    deviance = next;
  }
}

// (n + 2) p, the mean of j + 1 below, as n p rounded and the rest: its
// rounding error (Dekker's product) and 2 p. Rounded whole it would put every
// excess off by up to an ulp of n p, which is 1 near 2^53, and with it the
// law's p.
inline DoubleDouble ShiftedMean(double n, double p) {
  const DoubleDouble product = TwoProduct(n, p);
  return {product.high, product.low + 2 * p};
}

// log(b(k) / b(mode)) for the binomial law of n trials of probability p, by
// Stirling's formula for k!, (n - k)!, mode! and (n - mode)! with x = j + 1
// and y = n - j + 1 about their means (n + 2) p and (n + 2) (1 - p): each
// deviance is taken whole, not as a difference of terms of the size of n,
// so that the ratio keeps its digits up to n = 2^53.
inline double LogBinomialRatio(double n, double p, double mode, double k) {
  const DoubleDouble mean = ShiftedMean(n, p);
  const auto spread = [&](double j) {
    const double excess = ((j + 1) - mean.high) - mean.low;
    return DevianceTerm(j + 1, excess) + DevianceTerm(n - j + 1, -excess) + StirlingCorrection(j) +
           StirlingCorrection(n - j);
  };
  const double sizes = ((k + 1) / (mode + 1)) * ((n - k + 1) / (n - mode + 1));
  return spread(mode) - spread(k) + 0.5 * Log(sizes);
}

// b(k) / b(k - 1) for n trials of odds p / (1 - p): no difference of nearly
// equal terms.
inline double BinomialPmfRatio(double n, double odds, double k) { return (n - k + 1) * odds / k; }

// (1 - p)^n; beyond a few trials by log1p, where 1 - p rounded would lose a
// tiny p's digits n times over.
inline double NoSuccessMass(std::uint64_t trials, double p) {
  if (trials > MultipliedOutTrials) return Exp(static_cast<double>(trials) * Log1p(-p));
  const double q = 1 - p;
  double mass = 1;
  for (std::uint64_t i = 0; i < trials; ++i) mass *= q;
  return mass;
}

// A sequential search from 0 for p <= 1/2, n p small and n <= 2^53. A fraction beyond
// the mass the rounded terms hold (past the last term, or past those that
// round to 0) is drawn again, so that the draw ends in [0, n].
template <typename Uniform>
std::uint64_t DrawBinomialByInversion(std::uint64_t trials, double p, Uniform& uniform) {
  const double n = static_cast<double>(trials);
  const double odds = p / (1 - p);
  const double noSuccessMass = NoSuccessMass(trials, p);
  for (;;) {
    double rest = uniform();
    double mass = noSuccessMass;
    for (std::uint64_t k = 0;; ++k) {
      if (rest < mass) return k;
      rest -= mass;
      if (k == trials || mass == 0) break;
      mass *= BinomialPmfRatio(n, odds, static_cast<double>(k + 1));
    }
  }
}

// BTRD's hat, its squeeze and the law it covers: Hörmann, "The generation of
// binomial random variates", J. Statist. Comput. Simul. 46 (1993) 101-110.
struct BtrdHat {
  double n, p, odds, mode, variance;
  double a, b, c, alpha, vr, urvr;
};

inline BtrdHat MakeBtrdHat(double n, double p) {
  BtrdHat hat{};
  hat.n = n;
  hat.p = p;
  hat.odds = p / (1 - p);
  hat.mode = std::floor((n + 1) * p);
  hat.variance = n * p * (1 - p);
  const double deviation = std::sqrt(hat.variance);
  hat.b = 1.15 + 2.53 * deviation;
  hat.a = -0.0873 + 0.0248 * hat.b + 0.01 * p;
  hat.c = n * p + 0.5;
  hat.alpha = (2.83 + 5.1 / hat.b) * deviation;
  hat.vr = 0.92 - 4.2 / hat.b;
  hat.urvr = 0.86 * hat.vr;
  return hat;
}

// Bounds of log(b(k) / b(mode)) about -d^2 / (2 n p q), d = |k - mode|, that
// spare most logarithms: a height's logarithm below `low` is taken, above
// `high` refused. Hörmann's low bound fails below about 0.15 mode for a law
// near Poisson's (at k = 0 of a mean of 32 it lies 1.5 above the logarithm),
// so below mode / 2 only the logarithm decides.
struct LogRatioBounds {
  double low;
  double high;
};

inline LogRatioBounds BtrdSqueeze(const BtrdHat& hat, double k) {
  const double distance = std::abs(k - hat.mode);
  const double rho = (distance / hat.variance) * (((distance / 3 + 0.625) * distance + 1.0 / 6) / hat.variance + 0.5);
  const double t = -distance * distance / (2 * hat.variance);
  const double low = k >= hat.mode / 2 ? t - rho : -std::numeric_limits<double>::infinity();
  return {low, t + rho};
}

// Whether k is taken, v being the point's height over the hat scaled to
// b(k) / b(mode): by the ratios near the mode, else by the squeeze, else by
// the logarithm of b(k) / b(mode).
inline bool BtrdAccepts(const BtrdHat& hat, double k, double v) {
  if (std::abs(k - hat.mode) <= BtrdRecurrenceReach) {
    double ratio = 1;
    for (double i = hat.mode + 1; i <= k; ++i) ratio *= BinomialPmfRatio(hat.n, hat.odds, i);
    for (double i = k + 1; i <= hat.mode; ++i) v *= BinomialPmfRatio(hat.n, hat.odds, i);
    return v <= ratio;
  }
  const double logV = Log(v);
  const LogRatioBounds bounds = BtrdSqueeze(hat, k);
  if (logV < bounds.low) return true;
  if (logV > bounds.high) return false;
  return logV <= LogBinomialRatio(hat.n, hat.p, hat.mode, k);
}

// BTRD for p <= 1/2, n p >= InversionMeanLimit and n <= 2^53. The heights are 1 minus a
// fraction, in (0, 1], so that their logarithm is finite.
template <typename Uniform>
std::uint64_t DrawBinomialByBtrd(std::uint64_t trials, double p, Uniform& uniform) {
  const BtrdHat hat = MakeBtrdHat(static_cast<double>(trials), p);
  for (;;) {
    double v = 1 - uniform();
    double u;
    // The box under the hat, whose points are all taken.
    const bool immediate = v <= hat.urvr;
    if (immediate) {
      u = v / hat.vr - 0.43;
    } else if (v >= hat.vr) {
      u = uniform() - 0.5;
    } else {
      u = v / hat.vr - 0.93;
      u = (u < 0 ? -0.5 : 0.5) - u;
      v = (1 - uniform()) * hat.vr;
    }
    const double us = 0.5 - std::abs(u);
    if (us == 0) continue;  // u = -1/2 or 1/2 puts k at infinity
    const double k = std::floor((2 * hat.a / us + hat.b) * u + hat.c);
    if (k < 0 || k > hat.n) continue;
    if (immediate || BtrdAccepts(hat, k, v * hat.alpha / (hat.a / (us * us) + hat.b))) {
      return static_cast<std::uint64_t>(k);
    }
  }
}

// Doubles count trials exactly up to 2^53.
inline constexpr std::uint64_t MostCountedTrials = std::uint64_t{1} << 53;

// DrawBinomial for 0 < p < 1 and up to MostCountedTrials trials.
template <typename Uniform>
std::uint64_t DrawCountedBinomial(std::uint64_t trials, double p, Uniform& uniform) {
  // 1 - p is exact for p >= 1/2.
  const bool flipped = p > 0.5;
  const double share = flipped ? 1 - p : p;
  const std::uint64_t draw = static_cast<double>(trials) * share < InversionMeanLimit
                                 ? DrawBinomialByInversion(trials, share, uniform)
                                 : DrawBinomialByBtrd(trials, share, uniform);
  return flipped ? trials - draw : draw;
}

// A draw from the binomial law of `trials` trials of probability `p`, exact up to the rounding of its
// doubles, from fractions in [0, 1) that `uniform()` returns; draws as many as it needs.
// For trials from 0 to 2^53 and p in [0, 1]. Zero trials, p <= 0 or NaN give 0 and p >= 1 gives
// `trials`, drawing nothing; a NaN raises the invalid-operation flag, as comparing it does. More
// trials are drawn as a sum of laws of 2^53 and the rest. The same fractions give the same draw:
// doubles only, in the written order.
template <typename Uniform>
std::uint64_t DrawBinomial(std::uint64_t trials, double p, Uniform& uniform) {
  if (trials == 0 || !(p > 0)) return 0;
  if (p >= 1) return trials;
  std::uint64_t sum = 0;
  for (; trials > MostCountedTrials; trials -= MostCountedTrials)
    sum += DrawCountedBinomial(MostCountedTrials, p, uniform);
  return sum + DrawCountedBinomial(trials, p, uniform);
}

}  // namespace photonsim
