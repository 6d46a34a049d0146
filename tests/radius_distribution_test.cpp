// Radii drawn from their laws: what each law draws, the moments of the cut
// distributions against tests/reference/radius_moments.py, and samples
// against their distribution functions.
#include "simulation/medium/radius_distribution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "simulation/medium/philox_stream.h"
#include "simulation/medium/random_source.h"
#include "simulation/numbers/simulation_error.h"
#include "tests/kolmogorov_smirnov.h"

namespace photonsim {
namespace {

// The fixed key for every Philox stream in these tests.
constexpr std::uint64_t Seed = 20261218;

// A stream that counts what is read of it.
struct CountingStream {
  // Passed through FractionStream, so a test can see how many fractions Fill took from the wrapped
  // RandomSource.
  RandomSource source;
  std::int64_t read = 0;
  double operator()() {
    ++read;
    return source.Next();
  }
};

// Fixed laws, and any law with zero spread, must take no fractions, and each radius must equal the
// mean exactly, with == rather than near.
TEST(RadiusDistribution, AFixedRadiusOrNoSpreadDrawsNothingAndGivesTheMeanBitForBit) {
  for (const RadiusLaw law :
       {RadiusLaw{RadiusDistribution::Fixed, 2.5, 0.0}, RadiusLaw{RadiusDistribution::Uniform, 2.5, 0.0},
        RadiusLaw{RadiusDistribution::Lognormal, 2.5, 0.0}, RadiusLaw{RadiusDistribution::Gamma, 2.5, 0.0}}) {
    const RadiusSampler sampler(law);
    EXPECT_EQ(sampler.DrawsPerRadius(), 0);
    CountingStream stream;
    // The radii are prefilled with -1 so that any slot Fill leaves unwritten fails the comparison
    // with 2.5.
    std::vector<double> radii(100, -1.0);
    sampler.Fill(100, FractionStream(stream), radii.data());
    EXPECT_EQ(stream.read, 0);
    for (const double radius : radii) EXPECT_EQ(radius, 2.5);
    EXPECT_EQ(sampler.Largest(), 2.5);
  }
}

TEST(RadiusDistribution, TakesOneFractionARadiusFromTheLcgOrPhilox) {
  const RadiusSampler sampler({RadiusDistribution::Uniform, 2.0, 0.25});
  ASSERT_EQ(sampler.DrawsPerRadius(), 1);
  RandomSource lcg(12345);
  std::vector<double> radii(50);
  sampler.Fill(50, FractionStream(lcg), radii.data());
  // Fifty radii must leave the LCG exactly where AfterPaths(1, 0, 50) puts a fresh source, and the
  // second pass checks that radius i is the quantile of draw i in order.
  EXPECT_EQ(lcg, RandomSource(12345).AfterPaths(1, 0, 50));
  RandomSource again(12345);
  for (const double radius : radii) EXPECT_EQ(radius, sampler.Radius(again.Next()));

  PhiloxStream philox(Seed, 7, 0);
  sampler.Fill(50, FractionStream(philox), radii.data());
  PhiloxStream philoxAgain(Seed, 7, 0);
  for (const double radius : radii) EXPECT_EQ(radius, sampler.Radius(philoxAgain()));
  // 50 fractions took whole blocks 0 to 24, so the next block is 25.
  EXPECT_EQ(philox.NextBlock(), 25u);  // two fractions a block
}

TEST(RadiusDistribution, TheUniformQuantileRunsFromTheLargestRadiusDown) {
  const RadiusSampler sampler({RadiusDistribution::Uniform, 2.0, 0.25});
  // A uniform law over mean ± h has standard deviation h/√3, so h = √3·p·mean gives polydispersity
  // p. Here h = √3·0.5 ≈ 0.866.
  const double half = std::sqrt(3.0) * 0.25 * 2.0;
  // Fraction 0 maps to the top of the range, because a fraction u gives the quantile of 1 − u.
  EXPECT_EQ(sampler.Radius(0.0), 2.0 + half);
  EXPECT_EQ(sampler.Largest(), 2.0 + half);
  EXPECT_DOUBLE_EQ(sampler.Radius(0.5), 2.0);
  EXPECT_GT(sampler.Radius(std::nextafter(1.0, 0.0)), 2.0 - half);
}

struct LawCase {
  const char* distribution;
  double mean, polydispersity;
  double uncutMean, uncutPolydispersity;  // of the law whose cut this is
  double moments[3];                      // ⟨R⟩, ⟨R²⟩, ⟨R³⟩ of the cut distribution
};

// This returns the position of the name in RadiusDistributionNames as the enum value, so the array
// order must match the enum. A name that is not found yields the index one past the end.
RadiusDistribution DistributionNamed(const std::string& name) {
  const auto* found = std::find(std::begin(RadiusDistributionNames), std::end(RadiusDistributionNames), name);
  return static_cast<RadiusDistribution>(found - std::begin(RadiusDistributionNames));
}

RadiusLaw LawOf(const LawCase& c) { return {DistributionNamed(c.distribution), c.mean, c.polydispersity}; }

// From tests/reference/radius_laws.py.
const LawCase LawCases[] = {
    {"uniform",
     2.5,
     0.2,
     0x1.4000000000000p+1,
     0x1.999999999999ap-3,
     {0x1.4000000000001p+1, 0x1.a000000000001p+2, 0x1.1800000000000p+4}},
    {"uniform",
     1.0,
     0.5,
     0x1.0000000000000p+0,
     0x1.0000000000000p-1,
     {0x1.0000000000000p+0, 0x1.4000000000000p+0, 0x1.c000000000000p+0}},
    {"lognormal",
     2.5,
     0.1,
     0x1.4000000000000p+1,
     0x1.999999999999bp-4,
     {0x1.4000000000001p+1, 0x1.9400000000002p+2, 0x1.0193439581065p+4}},
    {"lognormal",
     1.0,
     0.4,
     0x1.00dce7797e0f4p+0,
     0x1.a2470d9def90cp-2,
     {0x1.ffffffffffffep-1, 0x1.28f5c28f5c28ep+0, 0x1.8cd6345a46350p+0}},
    {"lognormal",
     1.0,
     0.7,
     0x1.7c286ee5dcacdp+0,
     0x1.3d4b3d1fd2d8cp+0,
     {0x1.0000000000001p+0, 0x1.7d70a3d70a3d9p+0, 0x1.64237edcccb93p+1}},
    {"gamma",
     2.5,
     0.05,
     0x1.3ffffffffff9cp+1,
     0x1.999999999fb97p-5,
     {0x1.4000000000087p+1, 0x1.91000000000b5p+2, 0x1.f7c1999999b1fp+3}},
    {"gamma",
     1.0,
     0.4,
     0x1.0026c561b76a5p+0,
     0x1.9afd7a85684dfp-2,
     {0x1.0000000000001p+0, 0x1.28f5c28f5c292p+0, 0x1.8780a7eaf148ap+0}},
    {"gamma",
     1.0,
     0.7,
     0x1.22bf5cd7a642ap+0,
     0x1.a33c007d88f61p-1,
     {0x1.0000000000000p+0, 0x1.7d70a3d70a3d7p+0, 0x1.5eb23f5e66ba4p+1}},
};

// The table holds both the law the sampler starts from before cutting (Uncut) and the first three
// moments of the cut law.
TEST(RadiusDistribution, ACutLawHasItsMeanAndPolydispersityAndItsUncutLawsMoments) {
  for (const LawCase& c : LawCases) {
    SCOPED_TRACE(std::string(c.distribution) + " " + std::to_string(c.polydispersity));
    const RadiusSampler sampler(LawOf(c));
    EXPECT_NEAR(sampler.Uncut().mean, c.uncutMean, 1e-10 * c.uncutMean);
    EXPECT_NEAR(sampler.Uncut().polydispersity, c.uncutPolydispersity, 1e-10 * c.uncutPolydispersity);
    const RadiusMoments moments = sampler.Moments();
    for (int j = 0; j < 3; ++j) {
      const double got = j == 0 ? moments.mean : j == 1 ? moments.meanSquare : moments.meanCube;
      EXPECT_NEAR(got, c.moments[j], 1e-11 * c.moments[j]) << "moment " << j + 1;
    }
    // Polydispersity is the standard deviation over the mean, so ⟨R²⟩ = m² + (pm)² = m²(1 + p²).
    // For mean 2.5 and p 0.2 that is 6.25·1.04 = 6.5.
    const double m = c.mean, p = c.polydispersity;
    EXPECT_NEAR(moments.mean, m, 1e-12 * m);
    EXPECT_NEAR(moments.meanSquare, m * m * (1 + p * p), 1e-11 * m * m);
  }
}

struct QuantileCase {
  const char* distribution;
  double mean, polydispersity;
  double fraction, radius;  // the quantile of 1 - fraction
};

// From tests/reference/radius_laws.py: roots of the exact distribution
// functions at 40 digits.
const QuantileCase QuantileCases[] = {
    {"lognormal", 2.5, 0.1, 0x1.0000000000000p-53, 0x1.69158840ce4fap+2},
    {"lognormal", 2.5, 0.1, 0x1.12e0be826d695p-30, 0x1.2198a8b1d2a55p+2},
    {"lognormal", 2.5, 0.1, 0x1.47ae147ae147bp-7, 0x1.919401a6bec45p+1},
    {"lognormal", 2.5, 0.1, 0x1.3333333333333p-2, 0x1.4f82e1420cfc0p+1},
    {"lognormal", 2.5, 0.1, 0x1.0000000000000p-1, 0x1.3e697255d1cdap+1},
    {"lognormal", 2.5, 0.1, 0x1.8a3d70a3d70a4p-1, 0x1.27c9ded8c0a29p+1},
    {"lognormal", 2.5, 0.1, 0x1.ff7ced916872bp-1, 0x1.d3e46f032d6a4p+0},
    {"lognormal", 2.5, 0.1, 0x1.fffffffffffffp-1, 0x1.18c85912b4711p+0},
    {"lognormal", 1.0, 0.4, 0x1.0000000000000p-53, 0x1.7ffffffffffc1p+1},
    {"lognormal", 1.0, 0.4, 0x1.12e0be826d695p-30, 0x1.7ffffddf83b7bp+1},
    {"lognormal", 1.0, 0.4, 0x1.47ae147ae147bp-7, 0x1.22c4ee1e7c059p+1},
    {"lognormal", 1.0, 0.4, 0x1.3333333333333p-2, 0x1.23db3bef00528p+0},
    {"lognormal", 1.0, 0.4, 0x1.0000000000000p-1, 0x1.db3f6bf24ba74p-1},
    {"lognormal", 1.0, 0.4, 0x1.8a3d70a3d70a4p-1, 0x1.63a013a48d1fbp-1},
    {"lognormal", 1.0, 0.4, 0x1.ff7ced916872bp-1, 0x1.1a7acf10338c1p-2},
    {"lognormal", 1.0, 0.4, 0x1.fffffffffffffp-1, 0x1.2e872e99a95d9p-5},
    {"lognormal", 1.0, 0.7, 0x1.0000000000000p-53, 0x1.7fffffffffffdp+1},
    {"lognormal", 1.0, 0.7, 0x1.12e0be826d695p-30, 0x1.7fffffe337f5cp+1},
    {"lognormal", 1.0, 0.7, 0x1.47ae147ae147bp-7, 0x1.6fa939a018898p+1},
    {"lognormal", 1.0, 0.7, 0x1.3333333333333p-2, 0x1.4150f80c85348p+0},
    {"lognormal", 1.0, 0.7, 0x1.0000000000000p-1, 0x1.a0512d50f3f21p-1},
    {"lognormal", 1.0, 0.7, 0x1.8a3d70a3d70a4p-1, 0x1.addb3d41de7f3p-2},
    {"lognormal", 1.0, 0.7, 0x1.ff7ced916872bp-1, 0x1.768741313b4f9p-5},
    {"lognormal", 1.0, 0.7, 0x1.fffffffffffffp-1, 0x1.5e7f7b9c30f98p-12},
    {"gamma", 2.5, 0.05, 0x1.0000000000000p-53, 0x1.d593625f96b82p+1},
    {"gamma", 2.5, 0.05, 0x1.12e0be826d695p-30, 0x1.a97976ac86317p+1},
    {"gamma", 2.5, 0.05, 0x1.47ae147ae147bp-7, 0x1.6664c9abe889ep+1},
    {"gamma", 2.5, 0.05, 0x1.3333333333333p-2, 0x1.483174d6c64a1p+1},
    {"gamma", 2.5, 0.05, 0x1.0000000000000p-1, 0x1.3fbbbe5324522p+1},
    {"gamma", 2.5, 0.05, 0x1.8a3d70a3d70a4p-1, 0x1.34100bf668facp+1},
    {"gamma", 2.5, 0.05, 0x1.ff7ced916872bp-1, 0x1.10d39ad33e7cap+1},
    {"gamma", 2.5, 0.05, 0x1.fffffffffffffp-1, 0x1.9b885b26604bfp+0},
    {"gamma", 1.0, 0.4, 0x1.0000000000000p-53, 0x1.7ffffffffff34p+1},
    {"gamma", 1.0, 0.4, 0x1.12e0be826d695p-30, 0x1.7ffff924bc13dp+1},
    {"gamma", 1.0, 0.4, 0x1.47ae147ae147bp-7, 0x1.13f2460eec9b3p+1},
    {"gamma", 1.0, 0.4, 0x1.3333333333333p-2, 0x1.2a84166acb6dbp+0},
    {"gamma", 1.0, 0.4, 0x1.0000000000000p-1, 0x1.e5017cef51d5cp-1},
    {"gamma", 1.0, 0.4, 0x1.8a3d70a3d70a4p-1, 0x1.6077f65868b73p-1},
    {"gamma", 1.0, 0.4, 0x1.ff7ced916872bp-1, 0x1.88a670636fb0fp-3},
    {"gamma", 1.0, 0.4, 0x1.fffffffffffffp-1, 0x1.5deebf1bbc5fap-10},
    {"gamma", 1.0, 0.7, 0x1.0000000000000p-53, 0x1.7fffffffffffcp+1},
    {"gamma", 1.0, 0.7, 0x1.12e0be826d695p-30, 0x1.7fffffdbdb8a0p+1},
    {"gamma", 1.0, 0.7, 0x1.47ae147ae147bp-7, 0x1.6c4d514a3b066p+1},
    {"gamma", 1.0, 0.7, 0x1.3333333333333p-2, 0x1.49b9b442488b1p+0},
    {"gamma", 1.0, 0.7, 0x1.0000000000000p-1, 0x1.b1a1014ce4fe5p-1},
    {"gamma", 1.0, 0.7, 0x1.8a3d70a3d70a4p-1, 0x1.a243d4b8a5abcp-2},
    {"gamma", 1.0, 0.7, 0x1.ff7ced916872bp-1, 0x1.1cd0aae1cf69bp-7},
    {"gamma", 1.0, 0.7, 0x1.fffffffffffffp-1, 0x1.39f8bdcc1e9bfp-36},
};

// Each tabulated radius is compared with the reference root at a relative 1e-10, in both the
// small-radius and large-radius tails.
TEST(RadiusDistribution, TabulatedQuantilesAreTheExactOnesInBothTails) {
  for (const QuantileCase& c : QuantileCases) {
    SCOPED_TRACE(std::string(c.distribution) + " " + std::to_string(c.polydispersity) + " at " +
                 std::to_string(c.fraction));
    const RadiusSampler sampler({DistributionNamed(c.distribution), c.mean, c.polydispersity});
    EXPECT_EQ(sampler.DrawsPerRadius(), 1);
    EXPECT_NEAR(sampler.Radius(c.fraction), c.radius, 1e-10 * c.radius);
  }
}

TEST(RadiusDistribution, NoTabulatedRadiusPassesTheCut) {
  for (const RadiusDistribution distribution : {RadiusDistribution::Lognormal, RadiusDistribution::Gamma}) {
    const RadiusSampler sampler({distribution, 2.0, 0.7});
    // Fraction 0 returns exactly the cut, RadiusCutMultiple times the mean, which is also Largest.
    EXPECT_EQ(sampler.Radius(0.0), RadiusCutMultiple * 2.0);
    EXPECT_EQ(sampler.Largest(), RadiusCutMultiple * 2.0);
    EXPECT_GT(sampler.Radius(std::nextafter(1.0, 0.0)), 0.0);
    double previous = sampler.Largest();
    // u runs from 2^-40 in steps of 2^-12 across (0, 1), and each radius must not exceed the one
    // before it.
    for (double u = 0x1p-40; u < 1; u += 0x1p-12) {
      const double radius = sampler.Radius(u);
      ASSERT_LE(radius, previous);  // a quantile never rises as 1 - u falls
      previous = radius;
    }
  }
}

// The distribution function of a law, cut at RadiusCutMultiple times the
// mean: its density integrated by Simpson's rule on a fine grid, apart from
// the engine's quantiles.
std::function<double(double)> CutDistributionFunction(const std::function<double(double)>& density, double top) {
  // The table holds Steps + 1 nodes, each adding one interval's Simpson integral. The table sits
  // behind a shared_ptr so the returned lambda and its copies share it.
  constexpr int Steps = 200000;
  auto table = std::make_shared<std::vector<double>>(Steps + 1, 0.0);
  const double h = top / Steps;
  for (int k = 1; k <= Steps; ++k) {
    const double a = (k - 1) * h, b = k * h;
    (*table)[k] = (*table)[k - 1] + h / 6 * (density(a) + 4 * density((a + b) / 2) + density(b));
  }
  // mass is the integral up to top. Dividing by it rescales the uncut density into the cut law's
  // distribution function, which reaches 1 at top.
  const double mass = table->back();
  return [table, h, mass](double r) {
    // The position r/h is clamped into [0, Steps], and k is capped at Steps − 1 so that k + 1
    // stays in the table for r ≥ top. Between nodes the value is interpolated linearly: r = top/2
    // lands exactly on node 100000.
    const double place = std::clamp(r / h, 0.0, static_cast<double>(Steps));
    const auto k = std::min(static_cast<int>(place), Steps - 1);
    return ((*table)[k] + (place - k) * ((*table)[k + 1] - (*table)[k])) / mass;
  };
}

// The density of a law's uncut distribution, written out apart from the
// engine's.
std::function<double(double)> UncutDensity(const LawCase& c) {
  const double mean = c.uncutMean, p = c.uncutPolydispersity;
  if (std::string(c.distribution) == "uniform") {
    const double half = std::sqrt(3.0) * p * mean;
    return [=](double r) { return std::abs(r - mean) <= half ? 1 / (2 * half) : 0.0; };
  }
  if (std::string(c.distribution) == "lognormal") {
    // For a lognormal law, σ² = ln(1 + p²) and μ = ln(mean) − σ²/2 give a mean of mean and a
    // polydispersity of p.
    const double sigma2 = std::log1p(p * p), mu = std::log(mean) - sigma2 / 2;
    return [=](double r) {
      if (r <= 0) return 0.0;
      const double z = (std::log(r) - mu) / std::sqrt(sigma2);
      return std::exp(-z * z / 2) / (r * std::sqrt(2 * M_PI * sigma2));
    };
  }
  // Any name other than uniform or lognormal takes this gamma branch. Shape k = 1/p² and scale θ =
  // mean·p² give mean kθ and standard deviation √k·θ = p·mean. The density is built in logs with
  // lgamma because Γ(k) alone overflows a double at k = 400, which is p = 0.05.
  const double k = 1 / (p * p), theta = mean * p * p;
  return [=](double r) {
    return r <= 0 ? 0.0 : std::exp((k - 1) * std::log(r / theta) - r / theta - std::lgamma(k)) / theta;
  };
}

// 100000 radii are drawn from Philox stream 1 for each law. Each radius must lie in (0, cut], the
// sample must match the law's mean and polydispersity, and the Kolmogorov distance to the
// independently integrated cut distribution must stay within KolmogorovBound.
TEST(RadiusDistribution, DrawnRadiiHaveTheLawsMeanAndPolydispersityAndFollowItsCutDistribution) {
  constexpr int Draws = 100000;
  for (const LawCase& c : LawCases) {
    SCOPED_TRACE(std::string(c.distribution) + " " + std::to_string(c.polydispersity));
    const RadiusSampler sampler(LawOf(c));
    PhiloxStream stream(Seed, 1, 0);
    std::vector<double> radii(Draws);
    sampler.Fill(Draws, FractionStream(stream), radii.data());
    double sum = 0.0, squares = 0.0;
    for (const double r : radii) {
      sum += r;
      squares += r * r;
      EXPECT_GT(r, 0.0);
      EXPECT_LE(r, RadiusCutMultiple * c.mean);
    }
    // The deviation uses the population formula, dividing by n, which is negligibly different at n
    // = 100000.
    const double mean = sum / Draws, deviation = std::sqrt(squares / Draws - mean * mean);
    // Four standard errors of the mean, and of the standard deviation (about
    // √((κ - 1) / 4n) of it, κ the kurtosis, below 12 for these laws).
    const double sd = c.polydispersity * c.mean;
    // For mean 2.5 and p 0.2, sd is 0.5, so the tolerance is 4·0.5/√100000 ≈ 0.0063.
    EXPECT_NEAR(mean, c.mean, 4 * sd / std::sqrt(Draws));
    // For p 0.2 the tolerance is 4·√(11/400000)·0.2 ≈ 0.0042.
    EXPECT_NEAR(deviation / mean, c.polydispersity, 4 * std::sqrt(11.0 / (4 * Draws)) * c.polydispersity);
    EXPECT_LT(KolmogorovDistance(radii, CutDistributionFunction(UncutDensity(c), RadiusCutMultiple * c.mean)),
              KolmogorovBound(Draws));
  }
}

TEST(RadiusDistribution, RefusesLawsThatDescribeNoRadii) {
  // Refused laws: a negative, NaN or huge mean; a Fixed law with spread; a Uniform law with
  // negative, NaN or above-0.5 spread; Lognormal or Gamma spread above 0.7; and Gamma spread of
  // 0.009. FaultOfRadiusLaw and the constructor must agree on each one.
  const RadiusLaw faults[] = {
      {RadiusDistribution::Fixed, -1.0, 0.0},   {RadiusDistribution::Fixed, std::nan(""), 0.0},
      {RadiusDistribution::Fixed, 1e300, 0.0},  {RadiusDistribution::Fixed, 1.0, 0.1},
      {RadiusDistribution::Uniform, 1.0, -0.1}, {RadiusDistribution::Uniform, 1.0, std::nan("")},
      {RadiusDistribution::Uniform, 1.0, 0.51}, {RadiusDistribution::Lognormal, 1.0, 0.71},
      {RadiusDistribution::Gamma, 1.0, 0.71},   {RadiusDistribution::Gamma, 1.0, 0.009},
  };
  for (const RadiusLaw& law : faults) {
    SCOPED_TRACE(std::to_string(law.mean) + " " + std::to_string(law.polydispersity));
    EXPECT_TRUE(FaultOfRadiusLaw(law));
    EXPECT_THROW(RadiusSampler{law}, SimulationError);
  }
  // These laws sit at the edges and are accepted: Uniform at exactly 0.5, a tiny Lognormal spread,
  // Gamma with zero spread, and a Gamma mean of 1e-100.
  EXPECT_FALSE(FaultOfRadiusLaw({RadiusDistribution::Uniform, 1.0, 0.5}));
  EXPECT_FALSE(FaultOfRadiusLaw({RadiusDistribution::Lognormal, 1.0, 1e-6}));
  EXPECT_FALSE(FaultOfRadiusLaw({RadiusDistribution::Gamma, 1.0, 0.0}));
  EXPECT_FALSE(FaultOfRadiusLaw({RadiusDistribution::Gamma, 1e-100, 0.7}));
  // Even with a mean of 1e-100, a fraction just below 1 must not round the radius to zero.
  EXPECT_GT(RadiusSampler({RadiusDistribution::Gamma, 1e-100, 0.7}).Radius(std::nextafter(1.0, 0.0)), 0.0);
}

}  // namespace
}  // namespace photonsim
