#include <array>
#include <cmath>

#include "simulation/numbers/double_double.h"
#include "simulation/numbers/elementary.h"
#include "simulation/numbers/elementary_parts.h"

namespace photonsim {
namespace {

using elementary::Horner;
using elementary::NearestWhole;

// The constants, each the double nearest its value, from
// tools/elementary_constants.py.
constexpr double HalfPiHigh = 0x1.921fb54442d18p+0;
constexpr double HalfPiLow = 0x1.1a62633145c07p-54;
constexpr double InverseOf6High = 0x1.5555555555555p-3;
constexpr double InverseOf6Low = 0x1.5555555555555p-57;
constexpr double InverseOf24High = 0x1.5555555555555p-5;
constexpr double InverseOf24Low = 0x1.5555555555555p-59;

// Taylor coefficients of the sine from a^5 on and of the cosine from a^6 on,
// which leave out less than 2^-62 for |a| <= pi / 4.
constexpr std::array<double, 8> SineTaylor = {0x1.1111111111111p-7,   -0x1.a01a01a01a01ap-13, 0x1.71de3a556c734p-19,
                                              -0x1.ae64567f544e4p-26, 0x1.6124613a86d09p-33,  -0x1.ae7f3e733b81fp-41,
                                              0x1.952c77030ad4ap-49,  -0x1.2f49b46814157p-57};
constexpr std::array<double, 8> CosineTaylor = {-0x1.6c16c16c16c17p-10, 0x1.a01a01a01a01ap-16,  -0x1.27e4fb7789f5cp-22,
                                                0x1.1eed8eff8d898p-29,  -0x1.93974a8c07c9dp-37, 0x1.ae7f3e733b81fp-45,
                                                -0x1.6827863b97d97p-53, 0x1.e542ba4020225p-62};

// Below this share of a turn sin(2 pi u) is 2 pi u to within 2^-62.
constexpr double LinearSineBelow = 0x1p-32;

// sin a and cos a of a double-double a, |a| <= pi / 4: the terms up to a^3
// and a^4 nearly exact, the rest by the Taylor series.
double SineOf(DoubleDouble a) {
  const DoubleDouble square = TwoProduct(a.high, a.high);
  const double squareLow = square.low + 2.0 * a.high * a.low;
  const DoubleDouble cube = TwoProduct(a.high, square.high);
  const double cubeLow = cube.low + (a.high * squareLow + a.low * square.high);
  const DoubleDouble sixth = TwoProduct(cube.high, InverseOf6High);
  const double sixthLow = sixth.low + (cube.high * InverseOf6Low + cubeLow * InverseOf6High);
  const double tail = cube.high * square.high * Horner(SineTaylor, square.high);
  const DoubleDouble sum = FastTwoSum(a.high, -sixth.high);
  return sum.high + (sum.low + ((a.low - sixthLow) + tail));
}

double CosineOf(DoubleDouble a) {
  const DoubleDouble square = TwoProduct(a.high, a.high);
  const double squareLow = square.low + 2.0 * a.high * a.low;
  const DoubleDouble fourth = TwoProduct(square.high, square.high);
  const double fourthLow = fourth.low + 2.0 * square.high * squareLow;
  const DoubleDouble term = TwoProduct(fourth.high, InverseOf24High);
  const double termLow = term.low + (fourth.high * InverseOf24Low + fourthLow * InverseOf24High);
  const double tail = fourth.high * square.high * Horner(CosineTaylor, square.high);
  const DoubleDouble one = FastTwoSum(1.0, -0.5 * square.high);
  const DoubleDouble sum = FastTwoSum(one.high, term.high);
  return sum.high + (sum.low + (one.low + (-0.5 * squareLow + (termLow + tail))));
}

// A finite u as whole turns + (quadrant + v) / 4 with |v| <= 1/2, exactly,
// and the angle (pi / 2) v as a double-double.
struct QuarterTurns {
  int quadrant;
  DoubleDouble angle;
};

QuarterTurns ReduceToQuarterTurns(double u) {
  constexpr double WholeBelow = 0x1p51;  // NearestWhole's reach
  const double turn = std::fabs(u) < WholeBelow ? u - NearestWhole(u) : std::fmod(u, 1.0);
  const double quarters = 4.0 * turn;
  const double quadrant = NearestWhole(quarters);
  const double v = quarters - quadrant;
  const DoubleDouble product = TwoProduct(v, HalfPiHigh);
  return {static_cast<int>(quadrant) & 3, FastTwoSum(product.high, product.low + v * HalfPiLow)};
}

// 2 pi u for |u| < LinearSineBelow, rounded once. A u so small that the
// split product would underflow is lifted by 2^1022 first; where the result
// is subnormal, 2^1022 of it is rounded to its multiple of 2^-52 by adding 1.
double TwoPiTimesSmall(double u) {
  constexpr double TwoPiHigh = 4.0 * HalfPiHigh, TwoPiLow = 4.0 * HalfPiLow;
  constexpr double LiftBelow = 0x1p-1000, Lift = 0x1p1022, Drop = 0x1p-1022;
  if (std::fabs(u) >= LiftBelow) {
    const DoubleDouble product = TwoProduct(u, TwoPiHigh);
    return product.high + (product.low + u * TwoPiLow);
  }
  const double lifted = u * Lift;
  const DoubleDouble product = TwoProduct(lifted, TwoPiHigh);
  const double low = product.low + lifted * TwoPiLow;
  if (std::fabs(product.high) >= 1.0) return (product.high + low) * Drop;
  const double one = std::copysign(1.0, u);
  const DoubleDouble shifted = FastTwoSum(one, product.high);
  return ((shifted.high + (shifted.low + low)) - one) * Drop;
}

}  // namespace

// Exact zeros come out +0 (adding 0.0), but for sin(2 pi (-0)).
double SinTwoPi(double u) {
  if (u == 0) return u;
  if (!std::isfinite(u)) return u - u;  // NaN, invalid for infinities
  if (std::fabs(u) < LinearSineBelow) return TwoPiTimesSmall(u);
  const QuarterTurns turns = ReduceToQuarterTurns(u);
  switch (turns.quadrant) {
    case 0:
      return SineOf(turns.angle) + 0.0;
    case 1:
      return CosineOf(turns.angle);
    case 2:
      return -SineOf(turns.angle) + 0.0;
    default:
      return -CosineOf(turns.angle);
  }
}

double CosTwoPi(double u) {
  if (!std::isfinite(u)) return u - u;
  const QuarterTurns turns = ReduceToQuarterTurns(u);
  switch (turns.quadrant) {
    case 0:
      return CosineOf(turns.angle);
    case 1:
      return -SineOf(turns.angle) + 0.0;
    case 2:
      return -CosineOf(turns.angle);
    default:
      return SineOf(turns.angle) + 0.0;
  }
}

}  // namespace photonsim
