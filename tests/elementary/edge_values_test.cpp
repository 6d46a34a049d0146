/*
 * Checks the elementary functions and FractionalPower against tables of expected results and
 * floating-point fault flags at special values and at the ends of their ranges. Each check clears
 * the flags, calls the function, then compares its result and exactly the divide-by-zero, overflow
 * and invalid flags with the table. The single-argument table is built once in a function-local
 * static, and a parameterized test reads one row per instance by index. The FractionalPower rows
 * run in a loop inside one test and are compared with ==, not bit for bit.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "simulation/numbers/elementary.h"
#include "simulation/numbers/floating_point.h"

namespace photonsim {
namespace {

// The results and fault flags C (Annex F) gives at the special values, and at
// the ends of the ranges where a result turns infinite or zero; the rounded
// values from tests/reference/elementary_edge_values.py.
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Largest = std::numeric_limits<double>::max();
constexpr double Tiniest = std::numeric_limits<double>::denorm_min();
// fetestexcept returns the OR of whichever tested flags are raised, so a row's faults must equal
// that whole set; None means none of the three was raised.
constexpr int None = 0;
constexpr int DivisionByZero = FE_DIVBYZERO;
constexpr int Overflow = FE_OVERFLOW;
constexpr int Invalid = FE_INVALID;
// e^x rounds to a finite double up to the first, to a nonzero one from the
// second: the doubles next below ln(2^1024 - 2^970) = 709.782712893383996788
// and next above ln(2^-1075) = -745.133219101941207624.
constexpr double LargestFiniteExp = 0x1.62e42fefa39efp+9;
constexpr double SmallestNonzeroExp = -0x1.74910d52d3051p+9;

struct Case {
  std::string function;
  double (*compute)(double);
  double argument;
  double expected;  // bit for bit, the sign of a zero too; any NaN for a NaN
  // Only divide-by-zero, overflow and invalid are compared, so inexact and underflow may be raised
  // freely: Exp(-1000) giving 0.0 with None passes even though the result underflows.
  int faults;
};

// The vector is built on the first call and reused; INSTANTIATE_TEST_SUITE_P calls Cases().size()
// when tests are registered, and each test body calls Cases() again and gets the same rows.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"Exp", Exp, 0.0, 1.0, None},
      {"Exp", Exp, -0.0, 1.0, None},
      {"Exp", Exp, Tiniest, 1.0, None},
      {"Exp", Exp, Inf, Inf, None},
      {"Exp", Exp, -Inf, 0.0, None},
      {"Exp", Exp, NaN, NaN, None},
      {"Exp", Exp, 1.0, 0x1.5bf0a8b145769p+1, None},  // e, rounded
      {"Exp", Exp, 1000.0, Inf, Overflow},
      {"Exp", Exp, Largest, Inf, Overflow},
      {"Exp", Exp, std::nextafter(LargestFiniteExp, Inf), Inf, Overflow},
      {"Exp", Exp, LargestFiniteExp, 0x1.fffffffffff2ap+1023, None},
      {"Exp", Exp, SmallestNonzeroExp, Tiniest, None},
      {"Exp", Exp, std::nextafter(SmallestNonzeroExp, -Inf), 0.0, None},
      {"Exp", Exp, -1000.0, 0.0, None},
      {"Exp", Exp, -Largest, 0.0, None},
      {"Expm1", Expm1, 0.0, 0.0, None},
      {"Expm1", Expm1, -0.0, -0.0, None},
      {"Expm1", Expm1, Tiniest, Tiniest, None},
      {"Expm1", Expm1, -Tiniest, -Tiniest, None},
      {"Expm1", Expm1, Inf, Inf, None},
      {"Expm1", Expm1, -Inf, -1.0, None},
      {"Expm1", Expm1, NaN, NaN, None},
      {"Expm1", Expm1, 1000.0, Inf, Overflow},
      {"Expm1", Expm1, std::nextafter(LargestFiniteExp, Inf), Inf, Overflow},
      {"Expm1", Expm1, LargestFiniteExp, 0x1.fffffffffff2ap+1023, None},
      {"Expm1", Expm1, -1000.0, -1.0, None},
      {"Log", Log, 1.0, 0.0, None},
      {"Log", Log, 0.0, -Inf, DivisionByZero},
      {"Log", Log, -0.0, -Inf, DivisionByZero},
      {"Log", Log, -1.0, NaN, Invalid},
      {"Log", Log, -Tiniest, NaN, Invalid},
      {"Log", Log, -Inf, NaN, Invalid},
      {"Log", Log, Inf, Inf, None},
      {"Log", Log, NaN, NaN, None},
      {"Log", Log, 2.0, 0x1.62e42fefa39efp-1, None},  // ln 2, rounded
      {"Log", Log, Largest, 0x1.62e42fefa39efp+9, None},
      {"Log", Log, Tiniest, -0x1.74385446d71c3p+9, None},  // -1074 ln 2, rounded
      {"Log1p", Log1p, 0.0, 0.0, None},
      {"Log1p", Log1p, -0.0, -0.0, None},
      {"Log1p", Log1p, Tiniest, Tiniest, None},
      {"Log1p", Log1p, -1.0, -Inf, DivisionByZero},
      {"Log1p", Log1p, -2.0, NaN, Invalid},
      {"Log1p", Log1p, std::nextafter(-1.0, -Inf), NaN, Invalid},
      {"Log1p", Log1p, -Inf, NaN, Invalid},
      {"Log1p", Log1p, Inf, Inf, None},
      {"Log1p", Log1p, NaN, NaN, None},
      {"Log1p", Log1p, 1.0, 0x1.62e42fefa39efp-1, None},
      {"Log1p", Log1p, Largest, 0x1.62e42fefa39efp+9, None},
      {"Log1p", Log1p, std::nextafter(-1.0, 0.0), -0x1.25e4f7b2737fap+5, None},  // -53 ln 2, rounded
      {"SinTwoPi", SinTwoPi, 0.0, 0.0, None},
      {"SinTwoPi", SinTwoPi, -0.0, -0.0, None},
      {"SinTwoPi", SinTwoPi, 0.25, 1.0, None},
      {"SinTwoPi", SinTwoPi, 0.5, 0.0, None},
      {"SinTwoPi", SinTwoPi, 0.75, -1.0, None},
      {"SinTwoPi", SinTwoPi, -0.25, -1.0, None},
      {"SinTwoPi", SinTwoPi, 1.0, 0.0, None},
      {"SinTwoPi", SinTwoPi, 0x1p60, 0.0, None},
      {"SinTwoPi", SinTwoPi, 0x1p50 + 0.25, 1.0, None},
      {"SinTwoPi", SinTwoPi, 1.0 / 12, 0.5, None},         // sin(pi / 6), 1 / 12 rounded lies 2^-57 off
      {"SinTwoPi", SinTwoPi, Tiniest, 6 * Tiniest, None},  // 2 pi 2^-1074, rounded
      {"SinTwoPi", SinTwoPi, Inf, NaN, Invalid},
      {"SinTwoPi", SinTwoPi, -Inf, NaN, Invalid},
      {"SinTwoPi", SinTwoPi, NaN, NaN, None},
      {"CosTwoPi", CosTwoPi, 0.0, 1.0, None},
      {"CosTwoPi", CosTwoPi, -0.0, 1.0, None},
      {"CosTwoPi", CosTwoPi, 0.25, 0.0, None},
      {"CosTwoPi", CosTwoPi, 0.5, -1.0, None},
      {"CosTwoPi", CosTwoPi, 0.75, 0.0, None},
      {"CosTwoPi", CosTwoPi, -0.5, -1.0, None},
      {"CosTwoPi", CosTwoPi, 0x1p60, 1.0, None},
      {"CosTwoPi", CosTwoPi, 0x1p51 + 0.5, -1.0, None},
      {"CosTwoPi", CosTwoPi, Tiniest, 1.0, None},
      {"CosTwoPi", CosTwoPi, Inf, NaN, Invalid},
      {"CosTwoPi", CosTwoPi, NaN, NaN, None},
      {"Cbrt", Cbrt, 0.0, 0.0, None},
      {"Cbrt", Cbrt, -0.0, -0.0, None},
      {"Cbrt", Cbrt, Inf, Inf, None},
      {"Cbrt", Cbrt, -Inf, -Inf, None},
      {"Cbrt", Cbrt, NaN, NaN, None},
      {"Cbrt", Cbrt, 27.0, 3.0, None},
      {"Cbrt", Cbrt, -0x1p-300, -0x1p-100, None},
      {"Cbrt", Cbrt, Tiniest, 0x1p-358, None},
      {"Cbrt", Cbrt, 250.0, 0x1.932cbb7f0cf2ep+2, None},  // the default medium's cell side, rounded
      {"Cbrt", Cbrt, Largest, 0x1.428a2f98d728bp+341, None},
  };
  return cases;
}

// The parameter is a row index, not the Case itself, so each instance is named by its position in
// the table.
class ElementarySpecialValues : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ElementarySpecialValues, GiveCsResultAndFaults) {
  const Case& c = Cases()[GetParam()];
  // Clearing every flag first means only faults raised by this row's call are read back.
  std::feclearexcept(FE_ALL_EXCEPT);
  const double result = c.compute(c.argument);
  Settle(result);
  const int faults = std::fetestexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID);
  // std::to_string prints six fixed decimals, so tiny arguments such as Tiniest show as 0.000000;
  // the function name and the hex-float result tell such rows apart.
  const std::string what = c.function + "(" + std::to_string(c.argument) + ")";
  // Any NaN passes a NaN row, since sign and payload are not compared.
  if (std::isnan(c.expected)) {
    EXPECT_TRUE(std::isnan(result)) << what << " = " << result;
  } else {
    // Comparing bits makes the sign of zero count: Expm1(-0.0) must give -0.0, and a +0.0 result
    // fails even though -0.0 == 0.0.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(result), std::bit_cast<std::uint64_t>(c.expected))
        << what << " = " << std::hexfloat << result << ", expected " << c.expected;
  }
  EXPECT_EQ(faults, c.faults) << what;
}

// Range is half-open, [0, size), so there is exactly one instance per row.
INSTANTIATE_TEST_SUITE_P(Table, ElementarySpecialValues, ::testing::Range<std::size_t>(0, Cases().size()));

// A power of the sweep's: the ends themselves, exactly, the overflow of a
// tiny base's inverse, and C's pow at 0, infinity, NaN and a negative base.
TEST(FractionalPower, GivesTheEndsAndSpecialValuesAsCDoes) {
  // base is raised to share; faults has the same meaning as Case::faults.
  struct PowerCase {
    double base, share, expected;
    int faults;
  };
  const std::vector<PowerCase> cases = {
      {3.7, 0.0, 1.0, None},
      {3.7, 1.0, 3.7, None},
      {1e300, 1.0, 1e300, None},
      {Tiniest, 1.0, Tiniest, None},
      {4.0, 0.5, 2.0, None},
      {2.0, 0.5, M_SQRT2, None},
      {0.25, -0.5, 2.0, None},
      {Tiniest, -1.0, Inf, Overflow},
      {Largest, -1.0, 0x1p-1024, None},
      {0.0, 0.5, 0.0, None},
      {0.0, -0.5, Inf, DivisionByZero},
      {Inf, 0.5, Inf, None},
      {Inf, -0.5, 0.0, None},
      {0.0, 0.0, 1.0, None},
      {Inf, 0.0, 1.0, None},
      {-2.0, 0.5, NaN, Invalid},
      {NaN, 0.5, NaN, None},
      {2.0, NaN, NaN, None},
      {NaN, 0.0, 1.0, None},
      {1.0, NaN, 1.0, None},
      {-2.0, 0.0, 1.0, None},
      {-0.0, -0.5, Inf, DivisionByZero},
      {-0.0, -1.0, -Inf, DivisionByZero},
      {-0.0, 0.5, 0.0, None},
  };
  // The flags are cleared again on each pass, so one row's faults never carry into the next.
  for (const PowerCase& c : cases) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const double result = FractionalPower(c.base, c.share);
    Settle(result);
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(result)) << c.base << "^" << c.share;
    } else {
      // == treats 0.0 and -0.0 as equal, so {-0.0, 0.5, 0.0} passes with either sign of zero,
      // while the -0.0 to the power -1.0 row still needs -Inf, because infinities of opposite sign
      // differ.
      EXPECT_EQ(result, c.expected) << c.base << "^" << c.share;
    }
    // Underflow is not in the mask, so Largest to the power -1 giving the subnormal 2^-1024 passes
    // with None.
    EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID), c.faults) << c.base << "^" << c.share;
  }
}

}  // namespace
}  // namespace photonsim
