// Radii drawn from their laws: what each law draws, the moments of the cut
// distributions against tests/reference/radius_moments.py, and samples
// against their distribution functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "simulation/medium/philox_stream.h"
#include "simulation/medium/radius_distribution.h"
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
  for (const RadiusLaw law : {RadiusLaw{RadiusDistribution::Fixed, 2.5, 0.0},
                              RadiusLaw{RadiusDistribution::Uniform, 2.5, 0.0}}) {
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

// From tests/reference/radius_moments.py.
const MomentCase MomentCases[] = {
    {"uniform", 2.5, 0.2, {0x1.4000000000001p+1, 0x1.a000000000001p+2, 0x1.1800000000000p+4}},
    {"uniform", 1.0, 0.5, {0x1.0000000000000p+0, 0x1.4000000000000p+0, 0x1.c000000000000p+0}},
};

TEST(RadiusDistribution, MomentsAreThoseOfTheCutDistribution) {
  for (const MomentCase& c : MomentCases) {
    SCOPED_TRACE(std::string(c.distribution) + " " + std::to_string(c.polydispersity));
    const RadiusMoments moments = RadiusSampler({DistributionNamed(c.distribution), c.mean, c.polydispersity}).Moments();
    EXPECT_NEAR(moments.mean, c.expected[0], 1e-12 * c.expected[0]);
    EXPECT_NEAR(moments.meanSquare, c.expected[1], 1e-12 * c.expected[1]);
    EXPECT_NEAR(moments.meanCube, c.expected[2], 1e-12 * c.expected[2]);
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
  const SampleCase cases[] = {
      {{RadiusDistribution::Uniform, 1.5, 0.4},
       [=](double r) { return std::abs(r - 1.5) <= uniformHalf ? 1 / (2 * uniformHalf) : 0.0; }},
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
    // Four standard errors of the mean and of the variance (whose error is
    // about √(2/n) of it for these near-symmetric laws, allowed twice).
    EXPECT_NEAR(mean, moments.mean, 4 * std::sqrt(trueVariance / Draws));
    EXPECT_NEAR(std::sqrt(variance) / mean, std::sqrt(trueVariance) / moments.mean,
                8 * std::sqrt(2.0 / Draws) * std::sqrt(trueVariance) / moments.mean);
    EXPECT_NEAR(std::sqrt(trueVariance) / c.law.mean, c.law.polydispersity, 0.02 * c.law.polydispersity);
    EXPECT_LT(KolmogorovDistance(radii, CutDistributionFunction(c.density, RadiusCutMultiple * c.law.mean)),
              KolmogorovBound(Draws));
  }
}

TEST(RadiusDistribution, RefusesLawsThatDescribeNoRadii) {
  const RadiusLaw faults[] = {
      {RadiusDistribution::Fixed, -1.0, 0.0},
      {RadiusDistribution::Fixed, std::nan(""), 0.0},
      {RadiusDistribution::Fixed, 1e300, 0.0},
      {RadiusDistribution::Fixed, 1.0, 0.1},
      {RadiusDistribution::Uniform, 1.0, -0.1},
      {RadiusDistribution::Uniform, 1.0, std::nan("")},
      {RadiusDistribution::Uniform, 1.0, 0.51},
  };
  for (const RadiusLaw& law : faults) {
    SCOPED_TRACE(std::to_string(law.mean) + " " + std::to_string(law.polydispersity));
    EXPECT_TRUE(FaultOfRadiusLaw(law));
    EXPECT_THROW(RadiusSampler{law}, SimulationError);
  }
  EXPECT_FALSE(FaultOfRadiusLaw({RadiusDistribution::Uniform, 1.0, 0.5}));
}

}  // namespace
}  // namespace photonsim
