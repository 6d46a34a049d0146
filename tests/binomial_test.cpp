#include "simulation/medium/binomial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "simulation/medium/philox_stream.h"
#include "simulation/numbers/floating_point.h"

namespace photonsim {
namespace {

constexpr std::uint64_t MostTrials = std::uint64_t{1} << 53;
constexpr double LargestFraction = 1 - 0x1p-53;
constexpr std::uint64_t Seed = 20261217;

// The binomial law's log pmf in long double, apart from the sampler: by
// lgamma, or by the falling factorial where few successes or few failures
// leave lgamma's cancellation at a huge n.
long double LogPmf(std::uint64_t n, double p, std::uint64_t k) {
  const std::uint64_t fewer = std::min(k, n - k);
  long double logChoose = 0;
  if (fewer <= 1000) {
    logChoose = -std::lgamma(static_cast<long double>(fewer) + 1);
    for (std::uint64_t i = 0; i < fewer; ++i) logChoose += std::log(static_cast<long double>(n - i));
  } else {
    logChoose = std::lgamma(static_cast<long double>(n) + 1) - std::lgamma(static_cast<long double>(k) + 1) -
                std::lgamma(static_cast<long double>(n - k) + 1);
  }
  const long double lp = p;
  return logChoose + static_cast<long double>(k) * std::log(lp) + static_cast<long double>(n - k) * std::log1p(-lp);
}

// A run of consecutive values: `last` is its highest, `mass` its probability.
struct Bin {
  std::uint64_t last;
  long double mass;
};

constexpr long double LeastExpectedCount = 20;

// Bins of about an eighth of a standard deviation over the mean plus or minus
// 7 deviations and 12, whose law's mass beyond is below 1e-11; runs too light
// for `draws` are pooled with the next, the lightest last with the one before.
std::vector<Bin> LawBins(std::uint64_t n, double p, std::int64_t draws) {
  const long double mean = static_cast<long double>(n) * p;
  const long double deviation = std::sqrt(mean * (1 - static_cast<long double>(p)));
  const long double reach = 7 * deviation + 12;
  const auto lo = static_cast<std::uint64_t>(std::max<long double>(0, std::floor(mean - reach)));
  const auto hi = static_cast<std::uint64_t>(std::min<long double>(n, std::ceil(mean + reach)));
  const auto width = static_cast<std::uint64_t>(std::max<long double>(1, std::floor(deviation / 8)));
  std::vector<Bin> bins;
  long double mass = 0;
  for (std::uint64_t k = lo; k <= hi; ++k) {
    mass += std::exp(LogPmf(n, p, k));
    if ((k - lo + 1) % width != 0 && k != hi) continue;
    if (mass * draws < LeastExpectedCount) continue;
    bins.push_back({k, mass});
    mass = 0;
  }
  if (bins.empty()) return {{hi, mass}};
  bins.back().last = hi;
  bins.back().mass += mass;
  return bins;
}

// Pearson's statistic of the draws over the bins; a draw below the first bin
// counts in it, one above the last in the last.
long double ChiSquare(const std::vector<std::uint64_t>& draws, const std::vector<Bin>& bins) {
  std::vector<std::uint64_t> lasts;
  for (const Bin& bin : bins) lasts.push_back(bin.last);
  std::vector<long double> observed(bins.size(), 0);
  for (const std::uint64_t k : draws) {
    const auto at = std::lower_bound(lasts.begin(), lasts.end(), k) - lasts.begin();
    observed[std::min<std::size_t>(at, bins.size() - 1)] += 1;
  }
  long double statistic = 0;
  for (std::size_t i = 0; i < bins.size(); ++i) {
    const long double expected = bins[i].mass * static_cast<long double>(draws.size());
    statistic += (observed[i] - expected) * (observed[i] - expected) / expected;
  }
  return statistic;
}

// The chi-square law's point `sigmas` standard normal deviations up
// (Wilson-Hilferty), which overstates it for few degrees of freedom: at 6 a
// correct sampler passes but once in 10^9 tries.
long double ChiSquareBound(std::size_t freedom, long double sigmas) {
  const long double f = static_cast<long double>(freedom);
  const long double scale = 2 / (9 * f);
  return f * std::pow(1 - scale + sigmas * std::sqrt(scale), 3);
}

std::vector<std::uint64_t> Draws(std::uint64_t n, double p, std::int64_t count, std::uint64_t path) {
  PhiloxStream stream(Seed, path, 0);
  std::vector<std::uint64_t> draws;
  for (std::int64_t i = 0; i < count; ++i) draws.push_back(DrawBinomial(n, p, stream));
  return draws;
}

// The sample's mean and variance against n p and n p q, each within 5 of its
// standard errors; the variance's also within the square of the mean's error,
// up to 25 n p q / N, which the sample variance takes off.
void ExpectTheLawsMoments(const std::vector<std::uint64_t>& draws, std::uint64_t n, double p) {
  const long double count = static_cast<long double>(draws.size());
  const long double mean = static_cast<long double>(n) * p;
  const long double pq = p * (1 - static_cast<long double>(p));
  const long double variance = static_cast<long double>(n) * pq;
  long double sum = 0, squares = 0;
  for (const std::uint64_t k : draws) {
    const long double d = static_cast<long double>(k) - mean;
    sum += d;
    squares += d * d;
  }
  const long double meanError = sum / count;
  const long double sampleVariance = squares / count - meanError * meanError;
  const long double fourthMoment = variance * (1 - 6 * pq) + 3 * variance * variance;
  const long double varianceError = std::sqrt(std::max<long double>(0, fourthMoment - variance * variance) / count);
  EXPECT_LE(std::abs(meanError), 5 * std::sqrt(variance / count)) << n << " " << p;
  EXPECT_LE(std::abs(sampleVariance - variance), 5 * varianceError + 25 * variance / count) << n << " " << p;
}

// Both sides of the switch between inversion and BTRD (n p = 10) and of BTRD's
// ratios near the mode (15 from it), p near 0, 1/2 and 1, n from 1 to 2^53.
TEST(Binomial, DrawsFollowTheLawsExactProbabilities) {
  const struct {
    std::uint64_t n;
    double p;
  } cases[] = {
      {1, 0.5},
      {1, 0.2},
      {1, 0.999},
      {2, 0.5},
      {7, 0.3},
      {19, 0.5},
      {20, 0.5},
      {25, 0.41},
      {200, 0.3},
      {1000, 0.00999},
      {1000, 0.0101},
      {1000, 0.995},
      {1000, 0.98},
      {1000000, 0.5},
      {1000000, 2e-6},
      {1000000, 1.2e-5},
      {1000000, 0.999995},
      {1000000000, 0.5},
      {1000000000, 7e-10},
      {1000000000, 1 - 0x1p-26},
      {MostTrials, 0x1p-50},
      {MostTrials, 0x1p-60},
      {MostTrials, 0x1p-48},
      {MostTrials, 1 - 0x1p-51},
  };
  constexpr std::int64_t DrawsPerCase = 200000;
  std::uint64_t path = 0;
  for (const auto& c : cases) {
    ClearFloatingPointFaults();
    const std::vector<std::uint64_t> draws = Draws(c.n, c.p, DrawsPerCase, path++);
    EXPECT_FALSE(FloatingPointFaultRaised()) << c.n << " " << c.p;
    EXPECT_LE(*std::max_element(draws.begin(), draws.end()), c.n) << c.p;
    const std::vector<Bin> bins = LawBins(c.n, c.p, DrawsPerCase);
    ASSERT_GE(bins.size(), 2u) << c.n << " " << c.p;
    EXPECT_LE(ChiSquare(draws, bins), ChiSquareBound(bins.size() - 1, 6)) << c.n << " " << c.p;
    ExpectTheLawsMoments(draws, c.n, c.p);
  }
}

// Where the law's probabilities are out of long double's reach; past 2^53
// trials, sums of draws.
TEST(Binomial, HugeTrialsKeepTheLawsMeanAndVariance) {
  constexpr std::uint64_t AllTrials = ~std::uint64_t{0};
  const struct {
    std::uint64_t n;
    double p;
    std::int64_t draws;
  } cases[] = {{MostTrials, 0.5, 100000},       {MostTrials, 0.3, 100000},        {MostTrials - 1, 0.75, 100000},
               {1000000000000000, 0.5, 100000}, {3 * MostTrials + 5, 0.5, 30000}, {AllTrials, 0.5, 300},
               {AllTrials, 1 - 0x1p-20, 300}};
  std::uint64_t path = 100;
  for (const auto& c : cases) {
    const std::vector<std::uint64_t> draws = Draws(c.n, c.p, c.draws, path++);
    EXPECT_LE(*std::max_element(draws.begin(), draws.end()), c.n) << c.p;
    ExpectTheLawsMoments(draws, c.n, c.p);
  }
}

// Fractions counted as they are drawn: the first from `first`, then Philox's.
struct ScriptedStream {
  std::vector<double> first;
  PhiloxStream rest{Seed, 200, 0};
  std::size_t drawn = 0;

  double operator()() {
    const std::size_t at = drawn++;
    return at < first.size() ? first[at] : rest();
  }
};

TEST(Binomial, CertainLawsGiveTheirValueWithoutDrawing) {
  constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double Infinity = std::numeric_limits<double>::infinity();
  const struct {
    std::uint64_t n;
    double p;
    std::uint64_t expected;
  } cases[] = {
      {0, 0.5, 0},        {0, 1, 0},          {12, 0, 0},
      {12, 1, 12},        {MostTrials, 0, 0}, {MostTrials, 1, MostTrials},
      {12, -0.5, 0},      {12, 1.5, 12},      {12, -Infinity, 0},
      {12, Infinity, 12}, {12, -0.0, 0},      {MostTrials, Nan, 0},
  };
  for (const auto& c : cases) {
    ScriptedStream stream;
    EXPECT_EQ(DrawBinomial(c.n, c.p, stream), c.expected) << c.n << " " << c.p;
    EXPECT_EQ(stream.drawn, 0u) << c.n << " " << c.p;
  }
}

// Fraction 0 makes BTRD's u = -1/2, where its hat is infinite, and its height
// 1 - 0; the largest fraction makes a height of 2^-53.
TEST(Binomial, EdgeFractionsRaiseNoFloatingPointFault) {
  const struct {
    std::uint64_t n;
    double p;
  } cases[] = {{20, 0.5}, {1000, 0.005}, {1000000, 0.3}, {MostTrials, 0.5}, {MostTrials, 0x1p-50}, {5, 0.9}};
  const std::vector<double> prefixes[] = {{0, 0, 0},
                                          {LargestFraction, LargestFraction, LargestFraction},
                                          {0, LargestFraction, 0},
                                          {LargestFraction, 0, LargestFraction}};
  for (const auto& c : cases) {
    for (const std::vector<double>& prefix : prefixes) {
      ScriptedStream stream{prefix};
      ClearFloatingPointFaults();
      const std::uint64_t draw = DrawBinomial(c.n, c.p, stream);
      EXPECT_FALSE(FloatingPointFaultRaised()) << c.n << " " << c.p << " " << prefix[0];
      EXPECT_LE(draw, c.n) << c.p;
    }
  }
}

// The rounded terms of some laws add up to less than the largest fraction:
// the search then draws again, neither taking n nor running on to n through
// terms that rounded to 0. Where the search ends on its first fraction it ends
// in the law's far tail, below 60 for a mean of at most 10.
TEST(Binomial, AFractionBeyondTheRoundedMassIsDrawnAgain) {
  int drawnAgain = 0;
  for (const std::uint64_t n : {std::uint64_t{1}, std::uint64_t{4}, std::uint64_t{19}, MostTrials}) {
    for (double mean = 0.125; mean < 9.9 && mean < n * 0.5; mean += 0.125) {
      const double p = mean / static_cast<double>(n);
      ScriptedStream stream{{LargestFraction}};
      const std::uint64_t draw = DrawBinomial(n, p, stream);
      if (stream.drawn == 1) {
        EXPECT_LE(draw, std::min<std::uint64_t>(n, 60)) << n << " " << p;
        continue;
      }
      ++drawnAgain;
      PhiloxStream same{Seed, 200, 0};
      EXPECT_EQ(draw, DrawBinomial(n, p, same)) << n << " " << p;
    }
  }
  EXPECT_GT(drawnAgain, 0);
}

// Against Stirling's formula's error from lgamma in long double.
TEST(Binomial, StirlingCorrectionIsLogFactorialsRest) {
  const long double halfLogTwoPi = 0.5L * std::log(2 * std::numbers::pi_v<long double>);
  for (int k = 0; k <= 60; ++k) {
    const long double x = k + 1;
    const long double exact = std::lgamma(x) - (x - 0.5L) * std::log(x) + x - halfLogTwoPi;
    EXPECT_NEAR(StirlingCorrection(k), static_cast<double>(exact), 1e-16) << k;
  }
}

// log(b(k) / b(mode)) against the sum of the logarithms of the pmf's ratios in
// long double, each log1p((p (n + 1) - i) / (q i)), for laws whose p (n + 1)
// long double holds exactly. Near 2^53 Hörmann's grouping of Stirling's terms
// and a rounded (n + 2) p are off by far more than the tolerance.
TEST(Binomial, LogRatioToTheModeKeepsItsDigitsUpTo2To53) {
  const struct {
    std::uint64_t n;
    double p;
    std::int64_t offsets[4];
  } cases[] = {
      {1000, 0.5, {-500, -16, 16, 500}},
      {1000, 0.3, {-300, -100, 40, 700}},
      {1000000000, 0.5, {-10000, -16, 1000, 10000}},
      {1000000000, 0x1p-10, {-900000, -16, 100, 4000}},
      {MostTrials, 0.5, {-10000, -16, 1000, 10000}},
      {MostTrials, 0.375, {-10000, -100, 16, 10000}},
      {MostTrials - 1, 0.3, {-10000, -100, 16, 10000}},
      {MostTrials, 0x1p-40, {-8000, -300, 300, 10000}},
  };
  for (const auto& c : cases) {
    const long double n = static_cast<long double>(c.n), p = c.p, q = 1 - p;
    const auto mode = static_cast<std::uint64_t>(std::floor((n + 1) * p));
    const auto logRatio = [&](std::uint64_t i) { return std::log1p((p * (n + 1) - i) / (q * i)); };
    for (const std::int64_t offset : c.offsets) {
      const std::uint64_t k = mode + static_cast<std::uint64_t>(offset);
      long double exact = 0;
      for (std::uint64_t i = mode + 1; i <= k; ++i) exact += logRatio(i);
      for (std::uint64_t i = k + 1; i <= mode; ++i) exact -= logRatio(i);
      const double ratio =
          LogBinomialRatio(static_cast<double>(c.n), c.p, static_cast<double>(mode), static_cast<double>(k));
      EXPECT_NEAR(ratio, static_cast<double>(exact), 4e-15 + 1e-14 * std::abs(static_cast<double>(exact)))
          << c.n << " " << c.p << " " << offset;
    }
  }
}

// Every k of laws from near Poisson's to p = 1/2 against log(b(k) / b(mode))
// summed outwards from the mode in long double, one pmf ratio at a time.
TEST(Binomial, BtrdSqueezeBracketsTheLogRatio) {
  const struct {
    std::uint64_t n;
    double p;
  } cases[] = {{40, 0.25},      {200, 0.3},         {1000, 0.032},         {1000000, 0.5},
               {1000000, 1e-4}, {1000000000, 5e-8}, {MostTrials, 0x1p-48}, {MostTrials, 0x1p-46}};
  for (const auto& c : cases) {
    const BtrdHat hat = MakeBtrdHat(static_cast<double>(c.n), c.p);
    const auto mode = static_cast<std::uint64_t>(hat.mode);
    const long double n = static_cast<long double>(c.n), p = c.p, q = 1 - p;
    const auto logRatio = [&](std::uint64_t i) { return std::log1p((p * (n + 1) - i) / (q * i)); };
    const auto expectBracketed = [&](std::uint64_t k, long double exact) {
      if (std::abs(static_cast<double>(k) - hat.mode) <= BtrdRecurrenceReach) return;
      const LogRatioBounds bounds = BtrdSqueeze(hat, static_cast<double>(k));
      EXPECT_LE(bounds.low, exact) << c.n << " " << c.p << " " << k;
      EXPECT_GE(bounds.high, exact) << c.n << " " << c.p << " " << k;
    };
    const std::uint64_t top =
        std::min<std::uint64_t>(c.n, mode + 40 * static_cast<std::uint64_t>(std::sqrt(hat.variance)) + 100);
    long double exact = 0;
    for (std::uint64_t k = mode + 1; k <= top; ++k) expectBracketed(k, exact += logRatio(k));
    exact = 0;
    for (std::uint64_t k = mode; k-- > 0;) expectBracketed(k, exact -= logRatio(k + 1));
  }
}

}  // namespace
}  // namespace photonsim
