// Hard spheres by random sequential addition: no two overlap, every one lies
// in the box, the draws an attempt takes, and the packings refused.
#include "simulation/medium/hard_packing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "simulation/medium/philox_stream.h"
#include "simulation/medium/radius_distribution.h"
#include "simulation/medium/sphere_overlaps.h"
#include "simulation/numbers/simulation_error.h"

namespace photonsim {
namespace {

// Every PhiloxStream in these tests starts from this seed and differs only in its other two
// arguments, so a rerun draws the same fractions.
constexpr std::uint64_t Seed = 38;

Cavity Box(double lx, double ly, double l) {
  Cavity cavity;
  cavity.lx = lx;
  cavity.ly = ly;
  cavity.l = l;
  return cavity;
}

// Radii of a law filling `fraction` of the box, drawn from Philox path 0.
std::vector<double> RadiiFilling(const RadiusLaw& law, double fraction, const Cavity& cavity) {
  const RadiusSampler sampler(law);
  const double volume = cavity.lx * cavity.ly * cavity.l;
  // The count is the fraction of the box volume over the mean sphere volume, truncated. For
  // example, a fixed radius of 1 (mean cube 1) at 0.40 in a 10³ box gives 400 / 4.18879 = 95.49,
  // so 95 spheres.
  const auto count = static_cast<std::int64_t>(fraction * volume / (4.0 / 3 * M_PI * sampler.Moments().meanCube));
  std::vector<double> radii(static_cast<std::size_t>(count));
  PhiloxStream stream(Seed, 0, 0);
  sampler.Fill(count, FractionStream(stream), radii.data());
  return radii;
}

// The distance between two centres, in long double, against the sum of the
// radii: apart from the packing's own test.
bool Apart(const Spheres& s, std::size_t i, std::size_t j) {
  // Long double keeps the distance independent of the packing's own double arithmetic. The 1e-13
  // slack still counts a touching pair, whose distance may round just under the radius sum, as
  // apart.
  const long double dx = s.x[i] - s.x[j], dy = s.y[i] - s.y[j], dz = s.z[i] - s.z[j];
  return std::sqrt(dx * dx + dy * dy + dz * dz) >= static_cast<long double>(s.radius[i]) + s.radius[j] - 1e-13L;
}

void ExpectInside(const Spheres& s, const Cavity& cavity) {
  for (std::size_t i = 0; i < s.Count(); ++i) {
    const double r = s.radius[i];
    // A sphere touching a wall counts as inside: each centre must lie in [r, L − r] on all three
    // axes.
    ASSERT_TRUE(s.x[i] - r >= 0 && s.x[i] + r <= cavity.lx && s.y[i] - r >= 0 && s.y[i] + r <= cavity.ly &&
                s.z[i] - r >= 0 && s.z[i] + r <= cavity.l)
        << "sphere " << i;
  }
}

void ExpectSameRadii(std::vector<double> radii, const Spheres& placed) {
  // Takes the radii by value, so sorting leaves the caller's vector as drawn.
  std::sort(radii.begin(), radii.end(), std::greater<>());
  EXPECT_EQ(placed.radius, radii);  // every radius once, the largest first
}

TEST(HardPacking, EveryPairOfASmallPolydisperseMediumIsApartAndInside) {
  const Cavity cavity = Box(15, 16, 18);
  const std::vector<double> radii = RadiiFilling({RadiusDistribution::Uniform, 1.0, 0.4}, 0.3, cavity);
  // Guards that the fill is large enough for the pair check to mean something.
  ASSERT_GT(radii.size(), 200u);
  PhiloxStream stream(Seed, 0, 1 << 20);
  const Spheres placed = PlaceHardSpheres(radii, cavity, FractionStream(stream));
  ExpectSameRadii(radii, placed);
  ExpectInside(placed, cavity);
  for (std::size_t i = 0; i < placed.Count(); ++i) {
    // All pairs, which is affordable here with a few hundred spheres.
    for (std::size_t j = 0; j < i; ++j) ASSERT_TRUE(Apart(placed, i, j)) << i << " and " << j;
  }
}

TEST(HardPacking, EveryPairOfALargeMediumIsApartAndInside) {
  const Cavity cavity = Box(60, 60, 60);
  const std::vector<double> radii = RadiiFilling({RadiusDistribution::Fixed, 1.0, 0.0}, 0.3, cavity);
  // 0.3 × 216000 / 4.18879 gives about 15469 spheres, about 1.2e8 pairs, so the check below sweeps
  // instead of pairing all.
  ASSERT_GT(radii.size(), 15000u);
  PhiloxStream stream(Seed, 1, 0);
  const Spheres placed = PlaceHardSpheres(radii, cavity, FractionStream(stream));
  ExpectSameRadii(radii, placed);
  ExpectInside(placed, cavity);
  // Every pair nearer than two radii along x, by a sweep in order of x.
  std::vector<std::size_t> order(placed.Count());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return placed.x[a] < placed.x[b]; });
  for (std::size_t a = 0; a < order.size(); ++a) {
    // With every radius 1, centres further apart than 2 along x cannot overlap, and in x order
    // every later sphere is further still, so the inner loop stops there.
    for (std::size_t b = a + 1; b < order.size() && placed.x[order[b]] - placed.x[order[a]] < 2.0; ++b) {
      ASSERT_TRUE(Apart(placed, order[a], order[b])) << order[a] << " and " << order[b];
    }
  }
}

TEST(HardPacking, AnAttemptTakesThreeFractionsForItsCentreBetweenTheWalls) {
  const double fractions[] = {0.25, 0.5, 0.75};
  int read = 0;
  // Cycles through the three fractions and counts each read.
  auto stream = [&] { return fractions[read++ % 3]; };
  const Cavity cavity = Box(10, 20, 40);
  const Spheres placed = PlaceHardSpheres({2.0}, cavity, FractionStream(stream));
  EXPECT_EQ(read, 3);
  ASSERT_EQ(placed.Count(), 1u);
  // A centre is r + fraction × (L − 2r): x = 2 + 0.25 × (10 − 4) = 3.5, y = 10 and z = 29. Exactly
  // three reads show that the first attempt was kept.
  EXPECT_EQ(placed.x[0], 2 + 0.25 * 6);
  EXPECT_EQ(placed.y[0], 2 + 0.5 * 16);
  EXPECT_EQ(placed.z[0], 2 + 0.75 * 36);
}

TEST(HardPacking, TheSameStreamGivesTheSameSpheresAndAnotherOthers) {
  const Cavity cavity = Box(20, 20, 20);
  const std::vector<double> radii = RadiiFilling({RadiusDistribution::Uniform, 1.0, 0.3}, 0.25, cavity);
  PhiloxStream first(Seed, 5, 0), again(Seed, 5, 0), other(Seed, 6, 0);
  const Spheres placed = PlaceHardSpheres(radii, cavity, FractionStream(first));
  EXPECT_EQ(PlaceHardSpheres(radii, cavity, FractionStream(again)), placed);
  // Only the x coordinates are compared, since both placements share the same radii.
  EXPECT_NE(PlaceHardSpheres(radii, cavity, FractionStream(other)).x, placed.x);
  // A RandomSource also converts to a FractionStream; only the bounds are checked for it.
  RandomSource lcg;
  const Spheres fromLcg = PlaceHardSpheres(radii, cavity, FractionStream(lcg));
  ExpectInside(fromLcg, cavity);
}

// The stream is taken by value. The result is empty when the packing is not refused.
std::string RefusalOf(const std::vector<double>& radii, const Cavity& cavity, FractionStream stream) {
  try {
    PlaceHardSpheres(radii, cavity, stream);
  } catch (const SimulationError& error) {
    return error.what();
  }
  return "";
}

TEST(HardPacking, RefusesAPackingFractionPastSaturationBeforePlacingAny) {
  const Cavity cavity = Box(10, 10, 10);
  const std::vector<double> radii = RadiiFilling({RadiusDistribution::Fixed, 1.0, 0.0}, 0.40, cavity);
  int read = 0;
  auto stream = [&] {
    ++read;
    return 0.5;
  };
  const std::string message = RefusalOf(radii, cavity, FractionStream(stream));
  // The 95 spheres of radius 1 fill 95 × 4.18879 / 1000 = 0.398, past the 0.38278 quoted in the
  // refusal. Zero reads show the refusal comes before any draw.
  EXPECT_NE(message.find("0.38278"), std::string::npos) << message;
  EXPECT_NE(message.find("filling 0.39"), std::string::npos) << message;
  EXPECT_EQ(read, 0);
  // 0.40 and 0.38 of the 1000-volume box fall on either side of 0.38278.
  EXPECT_TRUE(FaultOfHardPacking(0.40 * 1000, 1.0, cavity));
  EXPECT_FALSE(FaultOfHardPacking(0.38 * 1000, 1.0, cavity));
}

TEST(HardPacking, RefusesASphereWiderThanTheBox) {
  RandomSource lcg;
  // A radius of 2.6 needs 5.2 along y, where the box is 5 wide.
  const std::string message = RefusalOf({0.1, 2.6}, Box(10, 5, 10), FractionStream(lcg));
  EXPECT_NE(message.find("radius 2.6 does not fit in a box 5 wide"), std::string::npos) << message;
}

TEST(HardPacking, RefusesASphereThatFindsNoRoomWithTheFractionReached) {
  // The large sphere sits in the middle of the box, where every attempt of
  // the small one falls too: it never finds room.
  auto middle = [] { return 0.5; };
  const Cavity cavity = Box(2, 2, 2);
  const std::string message = RefusalOf({0.45, 0.8}, cavity, FractionStream(middle));
  // Only the large sphere was placed: 4/3 π 0.8³ / 8 = 0.268083, which matches as "0.2680". With
  // every fraction 0.5, both centres land at (1, 1, 1), so every attempt of the small sphere
  // overlaps.
  const double reached = 4.0 / 3 * M_PI * 0.8 * 0.8 * 0.8 / 8;
  EXPECT_NE(message.find("placed 1 of 2 hard spheres, a packing fraction of " + std::to_string(reached).substr(0, 6)),
            std::string::npos)
      << message;
  EXPECT_NE(message.find("1000000 attempts"), std::string::npos) << message;
  EXPECT_NE(message.find("0.38278"), std::string::npos) << message;
}

TEST(HardPacking, FindOverlapSeesNoneInAPackingAndTheOneAddedAcrossRadiusClasses) {
  const Cavity cavity = Box(25, 25, 25);
  const std::vector<double> radii = RadiiFilling({RadiusDistribution::Uniform, 1.0, 0.45}, 0.3, cavity);
  PhiloxStream stream(Seed, 8, 0);
  Spheres spheres = PlaceHardSpheres(radii, cavity, FractionStream(stream));
  // The spheres come largest first, so the front-to-back ratio spans the whole range of radii.
  ASSERT_GT(spheres.radius.front() / spheres.radius.back(), 4.0);  // three classes of radii at least
  EXPECT_FALSE(FindOverlap(spheres));
  // A small sphere just into the surface of a large one, and for the test
  // every pair it overlaps, by brute force.
  const std::size_t large = 3;
  const double r = spheres.radius[large];
  // The centre is r + 0.05 from the large centre, with radius 0.1, so it reaches 0.05 into the
  // large sphere.
  spheres.Add(spheres.x[large] + r + 0.05, spheres.y[large], spheres.z[large], 0.1);
  const std::size_t added = spheres.Count() - 1;
  std::vector<std::size_t> overlapped;
  // Brute force finds every partner, since the added sphere may also reach neighbours of the large
  // one.
  for (std::size_t j = 0; j < added; ++j) {
    if (!Apart(spheres, added, j)) overlapped.push_back(j);
  }
  ASSERT_FALSE(overlapped.empty());
  const auto found = FindOverlap(spheres);
  ASSERT_TRUE(found);
  // The packing held no overlap, so any pair found must include the added sphere, reported as the
  // second index.
  EXPECT_EQ(found->second, added);
  EXPECT_NE(std::find(overlapped.begin(), overlapped.end(), found->first), overlapped.end());
}

}  // namespace
}  // namespace photonsim
