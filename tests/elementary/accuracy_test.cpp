/*
 * Measures the library's elementary functions against MPFR's correctly rounded results. Each test
 * draws its arguments from a few kinds, some spread over the function's domain and some crowded
 * around points where reduction or rounding is delicate, with a fixed seed so that any failure
 * repeats. Measure first computes every result with the floating-point fault flags cleared and
 * checks that none was raised. Only then does it compare each result with MPFR, through Record
 * into an Accuracy. Report prints the worst error and the count not correctly rounded, and fails
 * beyond 1 ulp or beyond a share of 1e-3.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "simulation/numbers/elementary.h"
#include "simulation/numbers/floating_point.h"
#include "tests/elementary/mpfr_reference.h"

namespace photonsim {
namespace {

// Each function on its arguments spread over its domain and its hard cases,
// against MPFR's correctly rounded values.
#ifdef PHOTONSIM_SANITIZED
constexpr std::size_t ArgumentsPerFunction = 20000;
#else
// 20000 in the sanitized build.
constexpr std::size_t ArgumentsPerFunction = 1000000;
#endif
constexpr double LargestAllowedUlps = 1.0;
// The functions round nearly always correctly: a change that lost their
// extra digits would show here first.
constexpr double LargestShareNotCorrectlyRounded = 1e-3;

// Inexact and underflow are left out: rounding raises inexact almost always, and subnormal results
// raise underflow as they should.
constexpr int Faults = FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID;
constexpr double LargestFiniteExp = 0x1.62e42fefa39efp+9;
constexpr double SmallestNonzeroExp = -0x1.74910d52d3051p+9;
// ln 2 rounded to double, used to place arguments near its multiples.
constexpr double Ln2 = 0.6931471805599453;

using Random = std::mt19937_64;

double Uniform(Random& random, double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(random);
}

// |x| spread evenly over the binades from 2^low to 2^high, with a random sign
// when `signed` is set.
double LogUniform(Random& random, int low, int high, bool withSign) {
  // The mantissa comes from [1, 2) and the exponent from low to high − 1, so each binade gets an
  // equal share: LogUniform(r, -60, 0, true) gives ±|x| in [2^-60, 1).
  const double magnitude = std::ldexp(Uniform(random, 1, 2), std::uniform_int_distribution<int>(low, high - 1)(random));
  return withSign && random() % 2 ? -magnitude : magnitude;
}

// Any positive finite double, subnormals included, the binades alike.
double AnyPositive(Random& random) {
  // Positive doubles order like their bit patterns, and each binade, the subnormal one included,
  // holds about the same count of patterns. A uniform pattern from 1 to the largest finite one
  // therefore gives each binade about equal chance.
  constexpr std::uint64_t LargestFiniteBits = 0x7fefffffffffffff;
  return std::bit_cast<double>(std::uniform_int_distribution<std::uint64_t>(1, LargestFiniteBits)(random));
}

// Within `ulps` places of x.
double Near(Random& random, double x, std::int64_t ulps) {
  return UlpsAway(x, std::uniform_int_distribution<std::int64_t>(-ulps, ulps)(random));
}

// The arguments: each draw picks one of the kinds with equal chance.
using Kind = std::function<double(Random&)>;
std::vector<double> Arguments(const std::vector<Kind>& kinds, std::uint64_t seed) {
  Random random(seed);
  std::vector<double> arguments(ArgumentsPerFunction);
  // The kinds are taken in turn, index modulo their count, so each supplies an equal share of the
  // arguments.
  for (std::size_t i = 0; i < arguments.size(); ++i) arguments[i] = kinds[i % kinds.size()](random);
  return arguments;
}

using Reference = std::function<void(mpfr_ptr, mpfr_srcptr)>;

// The results first, with the fault flags watched: an ordinary argument
// raises none of them.
Accuracy Measure(const std::vector<double>& arguments, double (*function)(double), const Reference& reference) {
  std::vector<double> results(arguments.size());
  // The flags are cleared just before the calls and tested right after them, before MPFR runs, so
  // only the function under test can have set them.
  std::feclearexcept(FE_ALL_EXCEPT);
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    results[i] = function(arguments[i]);
    Settle(results[i]);
  }
  EXPECT_EQ(std::fetestexcept(Faults), 0) << "a fault flag was raised";
  Accuracy accuracy;
  MpfrNumber exact;
  // One MpfrNumber is reused for every exact value, while each argument is converted afresh.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    reference(exact.get(), MpfrNumber(arguments[i]).get());
    Record(accuracy, arguments[i], results[i], exact);
  }
  return accuracy;
}

// Prints even on success, so that the worst error shows in the log, then checks the two limits.
void Report(const std::string& name, const Accuracy& accuracy) {
  std::printf("%-16s largest error %.4f ulp (at %a); %zu of %zu not correctly rounded\n", name.c_str(),
              accuracy.largestUlps, accuracy.worstArgument, accuracy.notCorrectlyRounded, accuracy.count);
  EXPECT_LE(accuracy.largestUlps, LargestAllowedUlps) << name << " at " << accuracy.worstArgument;
  EXPECT_LE(static_cast<double>(accuracy.notCorrectlyRounded),
            LargestShareNotCorrectlyRounded * static_cast<double>(accuracy.count));
}

// Near the ends of the intervals the reduction by 64ths of ln 2 picks from.
double NearReductionEdge(Random& random, double low, double high) {
  // k counts the 64ths of ln 2 below the drawn value, and the point returned lies within 1000 ulps
  // of the midpoint between two of them. For a draw of 1, 64 / ln 2 ≈ 92.3 gives k = 92 and a
  // point near 1.0018.
  const double k = std::floor(Uniform(random, low, high) * 64 / Ln2);
  return Near(random, (k + 0.5) * Ln2 / 64, 1000);
}

TEST(ElementaryAccuracy, ExpIsWithinOneUlpOverItsDomain) {
  // The kinds are: the whole finite, nonzero range; tiny arguments; reduction midpoints; within
  // 2^20 ulps of n ln 2 for n from −1074 to 1023, where the result is near 2^n; up to 100000 steps
  // from either end of the range; and arguments whose result is subnormal.
  const std::vector<double> arguments =
      Arguments({[](Random& r) { return Uniform(r, SmallestNonzeroExp, LargestFiniteExp); },
                 [](Random& r) { return LogUniform(r, -60, 0, true); },
                 [](Random& r) { return NearReductionEdge(r, SmallestNonzeroExp, LargestFiniteExp); },
                 [](Random& r) { return Near(r, std::round(Uniform(r, -1074, 1023)) * Ln2, 1 << 20); },
                 [](Random& r) {
                   return r() % 2 ? UlpsAway(LargestFiniteExp, -static_cast<std::int64_t>(r() % 100000))
                                  : UlpsAway(SmallestNonzeroExp, -static_cast<std::int64_t>(r() % 100000));
                 },
                 [](Random& r) { return Uniform(r, SmallestNonzeroExp, -708.4); }},  // subnormal results
                1);
  Report("Exp", Measure(arguments, Exp, [](mpfr_ptr y, mpfr_srcptr x) { mpfr_exp(y, x, MPFR_RNDN); }));
}

TEST(ElementaryAccuracy, Expm1IsWithinOneUlpOverItsDomain) {
  // The kinds are: from −45, whose result rounds to about −1, up to the overflow end; tiny
  // arguments; near (n + 0.5) ln 2; [−1, 1]; and [50, 70].
  const std::vector<double> arguments =
      Arguments({[](Random& r) { return Uniform(r, -45, LargestFiniteExp); },
                 [](Random& r) { return LogUniform(r, -60, 0, true); },
                 [](Random& r) { return Near(r, (std::round(Uniform(r, -60, 60)) + 0.5) * Ln2, 1000); },
                 [](Random& r) { return Uniform(r, -1, 1); }, [](Random& r) { return Uniform(r, 50, 70); }},
                2);
  Report("Expm1", Measure(arguments, Expm1, [](mpfr_ptr y, mpfr_srcptr x) { mpfr_expm1(y, x, MPFR_RNDN); }));
}

TEST(ElementaryAccuracy, LogIsWithinOneUlpOverItsDomain) {
  // The third kind takes bits below 2^52, an exponent field of zero, giving a subnormal or zero.
  // Adding the smallest subnormal is exact and keeps the argument above zero, where log would
  // raise divide-by-zero.
  const std::vector<double> arguments = Arguments(
      {AnyPositive, [](Random& r) { return 1 + LogUniform(r, -60, -1, true); },
       [](Random& r) { return std::bit_cast<double>(r() % (std::uint64_t{1} << 52)) + 0x1p-1074; },  // subnormal
       [](Random& r) {
         // Near √2 and √½, scaled by 2^−32 to 2^31.
         return std::ldexp(Near(r, r() % 2 ? M_SQRT2 : M_SQRT1_2, 1000), static_cast<int>(r() % 64) - 32);
       },
       [](Random& r) { return Uniform(r, 0, 2); }},
      3);
  Report("Log", Measure(arguments, Log, [](mpfr_ptr y, mpfr_srcptr x) { mpfr_log(y, x, MPFR_RNDN); }));
}

TEST(ElementaryAccuracy, Log1pIsWithinOneUlpOverItsDomain) {
  // The second kind is −1 + [2^−53, 2^−1), just above −1, where the result is large and negative.
  const std::vector<double> arguments =
      Arguments({[](Random& r) { return LogUniform(r, -60, 0, true); },
                 [](Random& r) { return -1 + LogUniform(r, -53, -1, false); }, AnyPositive,
                 [](Random& r) { return Uniform(r, -1, 1); },
                 [](Random& r) { return Near(r, r() % 2 ? M_SQRT2 - 1 : M_SQRT1_2 - 1, 1000); }},
                4);
  Report("Log1p", Measure(arguments, Log1p, [](mpfr_ptr y, mpfr_srcptr x) { mpfr_log1p(y, x, MPFR_RNDN); }));
}

// Draws as the generators give them, multiples of 2^-53 in [0, 1); near the
// eighths of a turn, where the reduction turns over; far turns; tiny ones.
std::vector<double> TurnArguments(std::uint64_t seed) {
  // r() >> 11 keeps 53 bits, so times 2^−53 it is a multiple of 2^−53 in [0, 1). The second kind
  // adds less than an eighth, of either sign, to k / 8 for k from 0 to 8.
  return Arguments(
      {[](Random& r) { return static_cast<double>(r() >> 11) * 0x1p-53; },
       [](Random& r) { return static_cast<double>(r() % 9) / 8 + LogUniform(r, -60, -3, true); },
       [](Random& r) { return LogUniform(r, 0, 60, true); }, [](Random& r) { return LogUniform(r, -1074, -20, true); }},
      seed);
}

// mpfr_sinu with a period of 1 gives sin(2πx) for x in turns. The sine and cosine tests use seeds
// 5 and 6, so they see different draws.
TEST(ElementaryAccuracy, SinTwoPiIsWithinOneUlpOverItsDomain) {
  Report("SinTwoPi",
         Measure(TurnArguments(5), SinTwoPi, [](mpfr_ptr y, mpfr_srcptr x) { mpfr_sinu(y, x, 1, MPFR_RNDN); }));
}

TEST(ElementaryAccuracy, CosTwoPiIsWithinOneUlpOverItsDomain) {
  Report("CosTwoPi",
         Measure(TurnArguments(6), CosTwoPi, [](mpfr_ptr y, mpfr_srcptr x) { mpfr_cosu(y, x, 1, MPFR_RNDN); }));
}

TEST(ElementaryAccuracy, CbrtIsWithinOneUlpOverItsDomain) {
  const std::vector<double> arguments = Arguments({[](Random& r) { return r() % 2 ? AnyPositive(r) : -AnyPositive(r); },
                                                   [](Random& r) { return Uniform(r, 0, 1000); },
                                                   [](Random& r) {
                                                     // Cubes of integers up to 200000 stay below 8e15 <
                                                     // 2^53, so they are exact and their cube roots are
                                                     // whole numbers.
                                                     const double root = std::round(Uniform(r, 1, 200000));
                                                     return Near(r, root * root * root, 1000);
                                                   }},
                                                  7);
  Report("Cbrt", Measure(arguments, Cbrt, [](mpfr_ptr y, mpfr_srcptr x) { mpfr_cbrt(y, x, MPFR_RNDN); }));
}

// Bases over all positive doubles and near 1, shares over [-1, 1] and as a
// sweep's step / steps; only pairs whose power is finite and nonzero.
TEST(ElementaryAccuracy, FractionalPowerIsWithinOneUlpOverItsDomain) {
  // The function takes two arguments and so cannot go through Measure; the flag check and the MPFR
  // comparison are repeated here.
  Random random(8);
  std::vector<double> bases, shares, results;
  while (bases.size() < ArgumentsPerFunction) {
    const double base = random() % 2 ? AnyPositive(random) : 1 + LogUniform(random, -50, 0, true);
    const std::uint64_t steps = 1 + random() % 10000;
    const double share = random() % 2 ? Uniform(random, -1, 1)
                                      : static_cast<double>(random() % (steps + 1)) / static_cast<double>(steps);
    // |share × ln base| ≤ 700 keeps the power between e^−700 and e^700, inside the double range,
    // which ends near e^709.8.
    if (std::fabs(share) > 1 || std::fabs(share * std::log(base)) > 700) continue;
    bases.push_back(base);
    shares.push_back(share);
  }
  std::feclearexcept(FE_ALL_EXCEPT);
  for (std::size_t i = 0; i < bases.size(); ++i) {
    results.push_back(FractionalPower(bases[i], shares[i]));
    Settle(results.back());
  }
  EXPECT_EQ(std::fetestexcept(Faults), 0) << "a fault flag was raised";
  Accuracy accuracy;
  MpfrNumber exact;
  for (std::size_t i = 0; i < bases.size(); ++i) {
    mpfr_pow(exact.get(), MpfrNumber(bases[i]).get(), MpfrNumber(shares[i]).get(), MPFR_RNDN);
    // Record is given the base as the argument, so a reported worst argument shows the base only.
    Record(accuracy, bases[i], results[i], exact);
  }
  Report("FractionalPower", accuracy);
}

}  // namespace
}  // namespace photonsim
