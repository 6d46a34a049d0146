#include <array>
#include <cmath>
#include <limits>

#include "simulation/numbers/double_double.h"
#include "simulation/numbers/elementary.h"
#include "simulation/numbers/elementary_parts.h"
#include "simulation/numbers/powers_of_two_by_64ths.h"

namespace photonsim {
namespace {

using elementary::Horner;
using elementary::NearestWhole;
using elementary::Parts;
using elementary::PowerOfTwo;
using elementary::SmallestNormal;

// The constants, each the double nearest its value, and the thresholds of
// e^x, from tools/elementary_constants.py.
constexpr double InverseLn2 = 0x1.71547652b82fep+0;
constexpr double Ln2High = 0x1.62e42fefa3800p-1;  // 42 bits: k Ln2High is exact for |k| < 2^11
constexpr double Ln2Low = 0x1.ef35793c76730p-45;
constexpr double SixtyFourOverLn2 = 0x1.71547652b82fep+6;
constexpr double Ln2Over64High = 0x1.62e42fefa0000p-7;  // 36 bits: exact times |k| < 2^17
constexpr double Ln2Over64Low = 0x1.cf79abc9e3b3ap-46;
constexpr double InverseOf6High = 0x1.5555555555555p-3;
constexpr double InverseOf6Low = 0x1.5555555555555p-57;
constexpr double TwoThirdsHigh = 0x1.5555555555555p-1;
constexpr double TwoThirdsLow = 0x1.5555555555555p-55;
constexpr double LargestFiniteExp = 0x1.62e42fefa39efp+9;     // e^x rounds to a finite double up to here
constexpr double SmallestNonzeroExp = -0x1.74910d52d3051p+9;  // and to a nonzero one from here on

// Taylor coefficients 1 / n!: for n = 3 to 6 they leave out less than 2^-65
// of e^r for |r| <= ln2 / 128, for n = 4 to 14 less than 2^-62 for
// |r| <= ln2 / 2. 2 / (2n + 1) for n = 2 to 12 leave out less than 2^-64 of
// log m for s = (m - 1) / (m + 1), |s| <= 0.172.
constexpr std::array<double, 4> ExpTaylorShort = {0x1.5555555555555p-3, 0x1.5555555555555p-5, 0x1.1111111111111p-7,
                                                  0x1.6c16c16c16c17p-10};
constexpr std::array<double, 11> ExpTaylorLong = {0x1.5555555555555p-5,  0x1.1111111111111p-7,  0x1.6c16c16c16c17p-10,
                                                  0x1.a01a01a01a01ap-13, 0x1.a01a01a01a01ap-16, 0x1.71de3a556c734p-19,
                                                  0x1.27e4fb7789f5cp-22, 0x1.ae64567f544e4p-26, 0x1.1eed8eff8d898p-29,
                                                  0x1.6124613a86d09p-33, 0x1.93974a8c07c9dp-37};
constexpr std::array<double, 11> LogTaylor = {0x1.999999999999ap-2, 0x1.2492492492492p-2, 0x1.c71c71c71c71cp-3,
                                              0x1.745d1745d1746p-3, 0x1.3b13b13b13b14p-3, 0x1.1111111111111p-3,
                                              0x1.e1e1e1e1e1e1ep-4, 0x1.af286bca1af28p-4, 0x1.8618618618618p-4,
                                              0x1.642c8590b2164p-4, 0x1.47ae147ae147bp-4};

constexpr double Huge = 0x1p1000;  // x Huge Huge overflows for any x > 2^-976
constexpr double Infinity = std::numeric_limits<double>::infinity();

// 2^k (high + low) for high + low in [1/2, 2.02) and -1077 <= k <= 1024,
// rounded once, also where the result is subnormal: there 2^(k + 1022)
// (high + low), below 1, is rounded to its multiple of 2^-52 by adding 1.
// Overflows where too large.
double Scaled(double high, double low, int k) {
  if (k > 1023) return (high + low) * 2.0 * PowerOfTwo(k - 1);
  if (k > -1022) return (high + low) * PowerOfTwo(k);
  const double scale = PowerOfTwo(k + 1022);
  const double scaledHigh = high * scale;
  if (scaledHigh >= 1.0) return (high + low) * scale * SmallestNormal;  // normal after all
  const DoubleDouble shifted = FastTwoSum(1.0, scaledHigh);
  return ((shifted.high + (shifted.low + low * scale)) - 1.0) * SmallestNormal;
}

// x = k ln2 / 64 + r, |r| <= ln2 / 128, for |x| <= 746, r as a
// double-double: x - k Ln2Over64High is exact, both being multiples of x's
// last place.
struct ReducedBy64ths {
  int k;
  DoubleDouble r;
};

ReducedBy64ths ReduceBy64ths(double x) {
  const double k = NearestWhole(x * SixtyFourOverLn2);
  return {static_cast<int>(k), TwoSum(x - k * Ln2Over64High, -(k * Ln2Over64Low))};
}

// e^x = 2^m 2^(j / 64) (1 + r + r^2 (1/2 + r / 6 + ...)) for k = 64 m + j,
// rounded once.
double ExpOfReduced(ReducedBy64ths reduced) {
  const DoubleDouble r = reduced.r;
  const DoubleDouble power = PowersOfTwoBy64ths[static_cast<unsigned>(reduced.k) & 63];
  const double rest = r.low + (r.high * r.low + r.high * r.high * (0.5 + r.high * Horner(ExpTaylorShort, r.high)));
  const DoubleDouble product = TwoProduct(power.high, r.high);
  const DoubleDouble sum = FastTwoSum(power.high, product.high);
  return Scaled(sum.high, sum.low + (power.low + (product.low + (power.high * rest + power.low * r.high))),
                reduced.k >> 6);
}

// e^(high + low) for |high| <= 746 and |low| far below |high|'s last place
// times 2^10.
double ExpOfSum(double high, double low) {
  ReducedBy64ths reduced = ReduceBy64ths(high);
  reduced.r = TwoSum(reduced.r.high, reduced.r.low + low);
  return ExpOfReduced(reduced);
}

// x = k ln2 + r with |r| about ln2 / 2 at most, r as a double-double, for
// |x| < 746.
struct ReducedByLn2 {
  int k;
  DoubleDouble r;
};

ReducedByLn2 ReduceByLn2(double x) {
  const double k = NearestWhole(x * InverseLn2);
  return {static_cast<int>(k), TwoSum(x - k * Ln2High, -(k * Ln2Low))};
}

// e^r - 1 for |r| <= ln2 / 2 + a little: r + r^2 / 2 + r^3 / 6 nearly
// exact, the rest by the Taylor series, whose rounding is some 2^-61 of the
// result.
DoubleDouble ExpM1Reduced(DoubleDouble r) {
  const DoubleDouble square = TwoProduct(r.high, r.high);
  const DoubleDouble cube = TwoProduct(r.high, square.high);
  const double cubeLow = cube.low + r.high * square.low;
  const DoubleDouble sixth = TwoProduct(cube.high, InverseOf6High);
  const double sixthLow = sixth.low + (cube.high * InverseOf6Low + cubeLow * InverseOf6High);
  const double tail = cube.high * r.high * Horner(ExpTaylorLong, r.high);
  const DoubleDouble withSquare = FastTwoSum(r.high, 0.5 * square.high);
  const DoubleDouble withCube = FastTwoSum(withSquare.high, sixth.high);
  // r.low's share of the r^2 / 2 and r^3 / 6 terms: (r + r^2 / 2) r.low.
  const double lowShare = (r.high + 0.5 * square.high) * r.low;
  return {withCube.high,
          withCube.low + (withSquare.low + (0.5 * square.low + (sixthLow + (r.low + (lowShare + tail)))))};
}

// log(2^e (1 + f)) + correction for 1 + f in [1/sqrt2, sqrt2) and a
// correction far below the result's last place: e ln2 + 2 atanh s,
// s = f / (2 + f), with s and 2 s^3 / 3 as double-doubles; the rest of the
// series rounds to some 2^-66 of the result.
DoubleDouble LogOfOnePlus(double f, int exponent, double correction) {
  const DoubleDouble divisor = TwoSum(2.0, f);
  const double s = f / divisor.high;
  const DoubleDouble quotient = TwoProduct(s, divisor.high);
  const double sLow = (((f - quotient.high) - quotient.low) - s * divisor.low) / divisor.high;
  const DoubleDouble square = TwoProduct(s, s);
  const DoubleDouble cube = TwoProduct(s, square.high);
  const double cubeLow = cube.low + s * square.low;
  const DoubleDouble third = TwoProduct(cube.high, TwoThirdsHigh);
  const double thirdLow = third.low + (cube.high * TwoThirdsLow + cubeLow * TwoThirdsHigh);
  const double tail = cube.high * square.high * Horner(LogTaylor, square.high);
  const double lowShare = 2.0 * sLow * (1.0 + square.high);  // sLow's share of 2 s + 2 s^3 / 3
  const DoubleDouble series = FastTwoSum(2.0 * s, third.high);
  const double e = exponent;
  const DoubleDouble sum = FastTwoSum(e * Ln2High, series.high);
  return {sum.high, sum.low + (e * Ln2Low + (series.low + (thirdLow + (lowShare + (tail + correction)))))};
}

}  // namespace

double Exp(double x) {
  if (x != x) return x + x;
  if (x > LargestFiniteExp) return x * Huge * Huge;  // overflows, but for +inf
  if (x < SmallestNonzeroExp) return 0.0;
  if (std::fabs(x) < 0x1p-54) return 1.0 + x;
  return ExpOfReduced(ReduceBy64ths(x));
}

double Expm1(double x) {
  constexpr double MinusOneBelow = -40;      // e^-40 < 2^-57: -1 + e^x rounds to -1
  constexpr double MinusOneNegligible = 60;  // e^60 > 2^86: less than 2^-33 of the last place
  if (x != x) return x + x;
  if (x > LargestFiniteExp) return x * Huge * Huge;
  if (x < MinusOneBelow) return -1.0;
  if (std::fabs(x) < 0x1p-54) return x;
  if (x > MinusOneNegligible) return Exp(x) - 1.0;
  const ReducedByLn2 reduced = ReduceByLn2(x);
  const DoubleDouble e = ExpM1Reduced(reduced.r);
  if (reduced.k == 0) return e.high + e.low;
  // 2^k (1 + e) - 1 = (2^k - 1) + 2^k e, the first exact as a double-double.
  const double power = PowerOfTwo(reduced.k);
  const DoubleDouble powerLessOne = TwoSum(power, -1.0);
  const DoubleDouble sum = TwoSum(powerLessOne.high, power * e.high);
  return sum.high + (sum.low + (powerLessOne.low + power * e.low));
}

double Log(double x) {
  if (x != x) return x + x;
  if (x < 0) return (x - x) / (x - x);     // invalid
  if (x == 0) return -1.0 / std::fabs(x);  // -inf, division by zero
  if (x == Infinity) return x;
  const Parts parts = elementary::Decompose(x);
  const DoubleDouble log = LogOfOnePlus(parts.m - 1.0, parts.e, 0.0);
  return log.high + log.low;
}

double Log1p(double x) {
  constexpr double OneAbove = -0x1.2bec333018867p-2;  // 1/sqrt2 - 1
  constexpr double OneBelow = 0x1.a827999fcef32p-2;   // sqrt2 - 1
  if (x != x) return x + x;
  if (x == -1) return -1.0 / (x + 1.0);  // -inf, division by zero
  if (x < -1) return (x - x) / (x - x);
  if (x == Infinity) return x;
  if (std::fabs(x) < 0x1p-54) return x;
  if (x > OneAbove && x < OneBelow) {
    // Where 1 + x needs no scaling, f is x itself, with all its digits.
    const DoubleDouble log = LogOfOnePlus(x, 0, 0.0);
    return log.high + log.low;
  }
  // log(u + c) = log u + c / u for u = 1 + x rounded and its rest c.
  const DoubleDouble u = TwoSum(1.0, x);
  const Parts parts = elementary::DecomposeNormal(u.high);
  const DoubleDouble log = LogOfOnePlus(parts.m - 1.0, parts.e, u.low / u.high);
  return log.high + log.low;
}

double FractionalPower(double base, double share) {
  constexpr double Overflowing = 710, Underflowing = -746;
  if (share == 0 || base == 1) return 1.0;  // as C's pow, even of a NaN
  if (base != base || share != share) return base + share;
  if (base < 0) return (base - base) / (base - base);  // invalid, as C's pow of a fraction
  // Signed only for the odd powers ±1 of -0; below 0 an infinity and division by zero.
  if (base == 0) {
    if (share > 0) return share == 1 ? base : 0.0;
    return 1.0 / (share == -1 ? base : std::fabs(base));
  }
  if (base == Infinity) return share > 0 ? base : 0.0;
  const Parts parts = elementary::Decompose(base);
  const DoubleDouble log = LogOfOnePlus(parts.m - 1.0, parts.e, 0.0);
  const DoubleDouble product = TwoProduct(share, log.high);
  if (product.high > Overflowing) return product.high * Huge * Huge;
  if (product.high < Underflowing) return 0.0;
  return ExpOfSum(product.high, product.low + share * log.low);
}

}  // namespace photonsim
