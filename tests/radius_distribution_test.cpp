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

constexpr std::uint64_t Seed = 20261218;

// A stream that counts what is read of it.
struct CountingStream {
  RandomSource source;
  std::int64_t read = 0;
  double operator()() {
    ++read;
    return source.Next();
  }
};

TEST(RadiusDistribution, AFixedRadiusOrNoSpreadDrawsNothingAndGivesTheMeanBitForBit) {
  for (const RadiusLaw law :
       {RadiusLaw{RadiusDistribution::Fixed, 2.5, 0.0}, RadiusLaw{RadiusDistribution::Uniform, 2.5, 0.0},
        RadiusLaw{RadiusDistribution::Lognormal, 2.5, 0.0}, RadiusLaw{RadiusDistribution::Gamma, 2.5, 0.0}}) {
    const RadiusSampler sampler(law);
    EXPECT_EQ(sampler.DrawsPerRadius(), 0);
    CountingStream stream;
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
  EXPECT_EQ(lcg, RandomSource(12345).AfterPaths(1, 0, 50));
  RandomSource again(12345);
  for (const double radius : radii) EXPECT_EQ(radius, sampler.Radius(again.Next()));

  PhiloxStream philox(Seed, 7, 0);
  sampler.Fill(50, FractionStream(philox), radii.data());
  PhiloxStream philoxAgain(Seed, 7, 0);
  for (const double radius : radii) EXPECT_EQ(radius, sampler.Radius(philoxAgain()));
  EXPECT_EQ(philox.NextBlock(), 25u);  // two fractions a block
}

TEST(RadiusDistribution, TheUniformQuantileRunsFromTheLargestRadiusDown) {
  const RadiusSampler sampler({RadiusDistribution::Uniform, 2.0, 0.25});
  const double half = std::sqrt(3.0) * 0.25 * 2.0;
  EXPECT_EQ(sampler.Radius(0.0), 2.0 + half);
  EXPECT_EQ(sampler.Largest(), 2.0 + half);
  EXPECT_DOUBLE_EQ(sampler.Radius(0.5), 2.0);
  EXPECT_GT(sampler.Radius(std::nextafter(1.0, 0.0)), 2.0 - half);
}

struct MomentCase {
  const char* distribution;
  double mean, polydispersity;
  double expected[3];  // ⟨R⟩, ⟨R²⟩, ⟨R³⟩ of the cut distribution
};

RadiusDistribution DistributionNamed(const std::string& name) {
  const auto* found = std::find(std::begin(RadiusDistributionNames), std::end(RadiusDistributionNames), name);
  return static_cast<RadiusDistribution>(found - std::begin(RadiusDistributionNames));
}

// From tests/reference/radius_laws.py.
const MomentCase MomentCases[] = {
    {"uniform", 2.5, 0.2, {0x1.4000000000001p+1, 0x1.a000000000001p+2, 0x1.1800000000000p+4}},
    {"uniform", 1.0, 0.5, {0x1.0000000000000p+0, 0x1.4000000000000p+0, 0x1.c000000000000p+0}},
    {"lognormal", 2.5, 0.1, {0x1.4000000000001p+1, 0x1.9400000000001p+2, 0x1.0193439581065p+4}},
    {"lognormal", 1.0, 0.4, {0x1.fe96dc0683d8dp-1, 0x1.25e40b546c3c7p+0, 0x1.8443674678c4ep+0}},
    {"lognormal", 1.0, 1.0, {0x1.b439120d1af99p-1, 0x1.1a15d31590223p+0, 0x1.dc8e51625072dp+0}},
    {"gamma", 2.5, 0.05, {0x1.3fffffffffce6p+1, 0x1.90ffffffffc24p+2, 0x1.f7c19999994ccp+3}},
    {"gamma", 1.0, 0.4, {0x1.ffb62fecd2b3ap-1, 0x1.285c3ab96456fp+0, 0x1.85e5e7bd24200p+0}},
    {"gamma", 1.0, 1.0, {0x1.af852c7eb6a6dp-1, 0x1.36ccef3cc8a0ep+0, 0x1.1d1f0af847e8bp+1}},
};

TEST(RadiusDistribution, MomentsAreThoseOfTheCutDistribution) {
  for (const MomentCase& c : MomentCases) {
    SCOPED_TRACE(std::string(c.distribution) + " " + std::to_string(c.polydispersity));
    const RadiusMoments moments =
        RadiusSampler({DistributionNamed(c.distribution), c.mean, c.polydispersity}).Moments();
    EXPECT_NEAR(moments.mean, c.expected[0], 1e-12 * c.expected[0]);
    EXPECT_NEAR(moments.meanSquare, c.expected[1], 1e-12 * c.expected[1]);
    EXPECT_NEAR(moments.meanCube, c.expected[2], 1e-12 * c.expected[2]);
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
    {"lognormal", 2.5, 0.1, 0x1.0000000000000p-53, 0x1.69158840ce4f9p+2},
    {"lognormal", 2.5, 0.1, 0x1.12e0be826d695p-30, 0x1.2198a8b1d2a55p+2},
    {"lognormal", 2.5, 0.1, 0x1.47ae147ae147bp-7, 0x1.919401a6bec45p+1},
    {"lognormal", 2.5, 0.1, 0x1.3333333333333p-2, 0x1.4f82e1420cfc0p+1},
    {"lognormal", 2.5, 0.1, 0x1.0000000000000p-1, 0x1.3e697255d1cdap+1},
    {"lognormal", 2.5, 0.1, 0x1.8a3d70a3d70a4p-1, 0x1.27c9ded8c0a29p+1},
    {"lognormal", 2.5, 0.1, 0x1.ff7ced916872bp-1, 0x1.d3e46f032d6a4p+0},
    {"lognormal", 2.5, 0.1, 0x1.fffffffffffffp-1, 0x1.18c85912b4712p+0},
    {"lognormal", 1.0, 0.4, 0x1.0000000000000p-53, 0x1.7ffffffffffb6p+1},
    {"lognormal", 1.0, 0.4, 0x1.12e0be826d695p-30, 0x1.7ffffd8081c1fp+1},
    {"lognormal", 1.0, 0.4, 0x1.47ae147ae147bp-7, 0x1.1e9e1d1d46d15p+1},
    {"lognormal", 1.0, 0.4, 0x1.3333333333333p-2, 0x1.22a437c945fe5p+0},
    {"lognormal", 1.0, 0.4, 0x1.0000000000000p-1, 0x1.db1ccacbeee8fp-1},
    {"lognormal", 1.0, 0.4, 0x1.8a3d70a3d70a4p-1, 0x1.657f9caeab956p-1},
    {"lognormal", 1.0, 0.4, 0x1.ff7ced916872bp-1, 0x1.210d4e23850b8p-2},
    {"lognormal", 1.0, 0.4, 0x1.fffffffffffffp-1, 0x1.41ca4577030f6p-5},
    {"lognormal", 1.0, 1.0, 0x1.0000000000000p-53, 0x1.7fffffffffff9p+1},
    {"lognormal", 1.0, 1.0, 0x1.12e0be826d695p-30, 0x1.7fffffc5da04ap+1},
    {"lognormal", 1.0, 1.0, 0x1.47ae147ae147bp-7, 0x1.61797e7bd78a2p+1},
    {"lognormal", 1.0, 1.0, 0x1.3333333333333p-2, 0x1.05beae447ff4ap+0},
    {"lognormal", 1.0, 1.0, 0x1.0000000000000p-1, 0x1.5ac3590de767dp-1},
    {"lognormal", 1.0, 1.0, 0x1.8a3d70a3d70a4p-1, 0x1.7d3c24e6a91dbp-2},
    {"lognormal", 1.0, 1.0, 0x1.ff7ced916872bp-1, 0x1.b5876b641b1e4p-5},
    {"lognormal", 1.0, 1.0, 0x1.fffffffffffffp-1, 0x1.8d12c3f326ea4p-11},
    {"gamma", 2.5, 0.05, 0x1.0000000000000p-53, 0x1.d593625f943d3p+1},
    {"gamma", 2.5, 0.05, 0x1.12e0be826d695p-30, 0x1.a97976ac84810p+1},
    {"gamma", 2.5, 0.05, 0x1.47ae147ae147bp-7, 0x1.6664c9abe7f97p+1},
    {"gamma", 2.5, 0.05, 0x1.3333333333333p-2, 0x1.483174d6c631ep+1},
    {"gamma", 2.5, 0.05, 0x1.0000000000000p-1, 0x1.3fbbbe53245a6p+1},
    {"gamma", 2.5, 0.05, 0x1.8a3d70a3d70a4p-1, 0x1.34100bf6692eep+1},
    {"gamma", 2.5, 0.05, 0x1.ff7ced916872bp-1, 0x1.10d39ad33f2dep+1},
    {"gamma", 2.5, 0.05, 0x1.fffffffffffffp-1, 0x1.9b885b2663403p+0},
    {"gamma", 1.0, 0.4, 0x1.0000000000000p-53, 0x1.7ffffffffff2bp+1},
    {"gamma", 1.0, 0.4, 0x1.12e0be826d695p-30, 0x1.7ffff8d996d89p+1},
    {"gamma", 1.0, 0.4, 0x1.47ae147ae147bp-7, 0x1.133b06ffa3123p+1},
    {"gamma", 1.0, 0.4, 0x1.3333333333333p-2, 0x1.2a3e1bf9d0e05p+0},
    {"gamma", 1.0, 0.4, 0x1.0000000000000p-1, 0x1.e4e77d2ca7102p-1},
    {"gamma", 1.0, 0.4, 0x1.8a3d70a3d70a4p-1, 0x1.60cfee4ddc366p-1},
    {"gamma", 1.0, 0.4, 0x1.ff7ced916872bp-1, 0x1.8b54d298f7080p-3},
    {"gamma", 1.0, 0.4, 0x1.fffffffffffffp-1, 0x1.6b771ddd41dc6p-10},
    {"gamma", 1.0, 1.0, 0x1.0000000000000p-53, 0x1.7fffffffffffbp+1},
    {"gamma", 1.0, 1.0, 0x1.12e0be826d695p-30, 0x1.7fffffd7039d8p+1},
    {"gamma", 1.0, 1.0, 0x1.47ae147ae147bp-7, 0x1.69a45a59b0d06p+1},
    {"gamma", 1.0, 1.0, 0x1.3333333333333p-2, 0x1.1814f4fbc8485p+0},
    {"gamma", 1.0, 1.0, 0x1.0000000000000p-1, 0x1.4a03bef39f47fp-1},
    {"gamma", 1.0, 1.0, 0x1.8a3d70a3d70a4p-1, 0x1.f90ae347a5953p-3},
    {"gamma", 1.0, 1.0, 0x1.ff7ced916872bp-1, 0x1.f26c0d575eb52p-11},
    {"gamma", 1.0, 1.0, 0x1.fffffffffffffp-1, 0x1.e6824f33314f6p-54},
};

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
    const RadiusSampler sampler({distribution, 2.0, 1.0});
    EXPECT_EQ(sampler.Radius(0.0), RadiusCutMultiple * 2.0);
    EXPECT_EQ(sampler.Largest(), RadiusCutMultiple * 2.0);
    EXPECT_GT(sampler.Radius(std::nextafter(1.0, 0.0)), 0.0);
    double previous = sampler.Largest();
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
  constexpr int Steps = 200000;
  auto table = std::make_shared<std::vector<double>>(Steps + 1, 0.0);
  const double h = top / Steps;
  for (int k = 1; k <= Steps; ++k) {
    const double a = (k - 1) * h, b = k * h;
    (*table)[k] = (*table)[k - 1] + h / 6 * (density(a) + 4 * density((a + b) / 2) + density(b));
  }
  const double mass = table->back();
  return [table, h, mass](double r) {
    const double place = std::clamp(r / h, 0.0, static_cast<double>(Steps));
    const auto k = std::min(static_cast<int>(place), Steps - 1);
    return ((*table)[k] + (place - k) * ((*table)[k + 1] - (*table)[k])) / mass;
  };
}

struct SampleCase {
  RadiusLaw law;
  std::function<double(double)> density;
};

TEST(RadiusDistribution, DrawnRadiiFollowTheirCutDistribution) {
  const double uniformHalf = std::sqrt(3.0) * 0.4 * 1.5;
  // The densities of the uncut laws, written out apart from the engine's.
  const auto lognormal = [](double mean, double p) {
    const double sigma2 = std::log1p(p * p), mu = std::log(mean) - sigma2 / 2;
    return [=](double r) {
      if (r <= 0) return 0.0;
      const double z = (std::log(r) - mu) / std::sqrt(sigma2);
      return std::exp(-z * z / 2) / (r * std::sqrt(2 * M_PI * sigma2));
    };
  };
  const auto gamma = [](double mean, double p) {
    const double k = 1 / (p * p), theta = mean * p * p;
    return [=](double r) {
      return r <= 0 ? 0.0 : std::exp((k - 1) * std::log(r / theta) - r / theta - std::lgamma(k)) / theta;
    };
  };
  const SampleCase cases[] = {
      {{RadiusDistribution::Uniform, 1.5, 0.4},
       [=](double r) { return std::abs(r - 1.5) <= uniformHalf ? 1 / (2 * uniformHalf) : 0.0; }},
      {{RadiusDistribution::Lognormal, 1.5, 0.2}, lognormal(1.5, 0.2)},
      {{RadiusDistribution::Lognormal, 1.0, 0.8}, lognormal(1.0, 0.8)},  // cut: 1.6% of the mass is past 3
      {{RadiusDistribution::Gamma, 2.0, 0.15}, gamma(2.0, 0.15)},
      {{RadiusDistribution::Gamma, 1.0, 1.0}, gamma(1.0, 1.0)},  // cut: e^-3 is past 3
  };
  constexpr int Draws = 100000;
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(RadiusDistributionNames[static_cast<int>(c.law.distribution)]);
    const RadiusSampler sampler(c.law);
    PhiloxStream stream(Seed, 1, 0);
    std::vector<double> radii(Draws);
    sampler.Fill(Draws, FractionStream(stream), radii.data());
    const RadiusMoments moments = sampler.Moments();
    double sum = 0.0, squares = 0.0;
    for (const double r : radii) {
      sum += r;
      squares += r * r;
      EXPECT_GT(r, 0.0);
      EXPECT_LE(r, sampler.Largest());
    }
    const double mean = sum / Draws, variance = squares / Draws - mean * mean;
    const double trueVariance = moments.meanSquare - moments.mean * moments.mean;
    // Four standard errors of the mean, and of the standard deviation (about
    // √((κ - 1) / 4n) of it, κ the kurtosis, below 12 for these laws).
    EXPECT_NEAR(mean, moments.mean, 4 * std::sqrt(trueVariance / Draws));
    EXPECT_NEAR(std::sqrt(variance) / mean, std::sqrt(trueVariance) / moments.mean,
                4 * std::sqrt(11.0 / (4 * Draws)) * std::sqrt(trueVariance) / moments.mean);
    EXPECT_LT(KolmogorovDistance(radii, CutDistributionFunction(c.density, RadiusCutMultiple * c.law.mean)),
              KolmogorovBound(Draws));
  }
}

TEST(RadiusDistribution, RefusesLawsThatDescribeNoRadii) {
  const RadiusLaw faults[] = {
      {RadiusDistribution::Fixed, -1.0, 0.0},   {RadiusDistribution::Fixed, std::nan(""), 0.0},
      {RadiusDistribution::Fixed, 1e300, 0.0},  {RadiusDistribution::Fixed, 1.0, 0.1},
      {RadiusDistribution::Uniform, 1.0, -0.1}, {RadiusDistribution::Uniform, 1.0, std::nan("")},
      {RadiusDistribution::Uniform, 1.0, 0.51}, {RadiusDistribution::Lognormal, 1.0, 1.01},
      {RadiusDistribution::Gamma, 1.0, 1.01},   {RadiusDistribution::Gamma, 1.0, 0.009},
  };
  for (const RadiusLaw& law : faults) {
    SCOPED_TRACE(std::to_string(law.mean) + " " + std::to_string(law.polydispersity));
    EXPECT_TRUE(FaultOfRadiusLaw(law));
    EXPECT_THROW(RadiusSampler{law}, SimulationError);
  }
  EXPECT_FALSE(FaultOfRadiusLaw({RadiusDistribution::Uniform, 1.0, 0.5}));
  EXPECT_FALSE(FaultOfRadiusLaw({RadiusDistribution::Lognormal, 1.0, 1e-6}));
  EXPECT_FALSE(FaultOfRadiusLaw({RadiusDistribution::Gamma, 1.0, 0.0}));
  EXPECT_FALSE(FaultOfRadiusLaw({RadiusDistribution::Gamma, 1e-100, 1.0}));
  EXPECT_GT(RadiusSampler({RadiusDistribution::Gamma, 1e-100, 1.0}).Radius(std::nextafter(1.0, 0.0)), 0.0);
}

}  // namespace
}  // namespace photonsim
