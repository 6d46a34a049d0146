// The statistics a packing is checked with: the share of the box filled,
// the smallest gap and g(r), against configurations whose values are known.
#include "simulation/medium/packing_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "simulation/medium/hard_packing.h"
#include "simulation/medium/philox_stream.h"
#include "simulation/numbers/simulation_error.h"

namespace photonsim {
namespace {

// Sets only the three side lengths lx, ly and l; the volumes below are their product, e.g. 10 × 12
// × 14 = 1680.
Cavity Box(double lx, double ly, double l) {
  Cavity cavity;
  cavity.lx = lx;
  cavity.ly = ly;
  cavity.l = l;
  return cavity;
}

// A medium of a single sphere. With no pair to compare, smallestGap stays at infinity, which the
// first test checks in every case.
Spheres One(double x, double y, double z, double r) {
  Spheres spheres;
  spheres.Add(x, y, z, r);
  return spheres;
}

// Volume of a whole ball, 4/3·π·r³. Ball(2) = 32π/3 ≈ 33.51, and the cut cases below expect
// halves, quarters and eighths of it.
double Ball(double r) { return 4.0 / 3 * M_PI * r * r * r; }

TEST(PackingStats, FillsTheShareOfTheBoxTheSpheresHaveInsideIt) {
  const Cavity cavity = Box(10, 12, 14);
  const double volume = 10 * 12 * 14;
  struct Case {
    const char* where;
    double x, y, z, r, expected;
  };
  // Those walls cut otherwise from tests/reference/volume_inside_box.py.
  const Case cases[] = {
      {"inside", 5, 6, 7, 2, Ball(2)},
      {"on a face", 0, 6, 7, 2, Ball(2) / 2},
      {"on an edge", 10, 0, 7, 2, Ball(2) / 4},
      {"on a corner", 10, 12, 14, 2, Ball(2) / 8},
      {"outside", -3, 6, 7, 2, 0.0},
      {"wider than the box", 5, 6, 7, 9, 1649.8295940866851},
      {"cut by three walls", 0.7, 11.1, 1.3, 1.9, 16.375729171142201},
      {"centre outside", -0.4, 3, 13.5, 1.2, 1.5474264856328939},
  };
  // Each sphere is measured alone with no bin edges, so only the fraction and the gap are
  // computed. The fraction times 1680 gives the volume inside the box. The tolerance scales with
  // the whole ball, not with the expected part, so the empty case still gets a nonzero bound. A
  // radius of 9 about (5,6,7) still misses the corners, which lie √110 ≈ 10.49 away, hence 1649.83
  // rather than 1680.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const PackingStats stats = MeasurePacking(One(c.x, c.y, c.z, c.r), cavity, {});
    EXPECT_NEAR(stats.packingFraction * volume, c.expected, 1e-8 * Ball(c.r));
    EXPECT_EQ(stats.smallestGap, std::numeric_limits<double>::infinity());
  }
}

// A gap is the centre distance minus both radii, so the first pair gives 2 − 0.5 − 0.25 = 1.25. In
// the far set the nearest pair is 9 apart along y, giving 9 − 0.02 = 8.98. A unit sphere 0.5 from
// the one at (8,8,8) gives 0.5 − 2 = −1.5, so an overlap comes back as a negative gap, not clamped
// to zero.
TEST(PackingStats, TheSmallestGapIsTheNearestSurfacesDistanceEvenFarApart) {
  const Cavity cavity = Box(10, 10, 10);
  Spheres apart;
  apart.Add(1, 1, 1, 0.5);
  apart.Add(3, 1, 1, 0.25);
  apart.Add(8, 8, 8, 1);
  EXPECT_DOUBLE_EQ(MeasurePacking(apart, cavity, {}).smallestGap, 1.25);
  Spheres far;  // tiny spheres at three corners: the grid must widen to see them
  far.Add(0.5, 0.5, 0.5, 0.01);
  far.Add(9.5, 9.5, 9.5, 0.01);
  far.Add(0.5, 9.5, 0.5, 0.01);
  EXPECT_DOUBLE_EQ(MeasurePacking(far, cavity, {}).smallestGap, 9 - 0.02);
  Spheres overlapping = apart;
  overlapping.Add(8.5, 8, 8, 1);
  EXPECT_DOUBLE_EQ(MeasurePacking(overlapping, cavity, {}).smallestGap, -1.5);
}

// The reference is a brute-force pass over all 44,850 pairs of 300 spheres. EXPECT_EQ asks for the
// very same double, so the measured gap must come from the same distance-minus-radii arithmetic.
TEST(PackingStats, TheSmallestGapOfARandomMediumIsThatOfAllPairs) {
  const Cavity cavity = Box(30, 20, 25);
  PhiloxStream stream(9, 9, 0);
  Spheres spheres;
  for (int i = 0; i < 300; ++i) spheres.Add(30 * stream(), 20 * stream(), 25 * stream(), 0.05 + 0.5 * stream());
  double smallest = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < spheres.Count(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const double dx = spheres.x[i] - spheres.x[j], dy = spheres.y[i] - spheres.y[j], dz = spheres.z[i] - spheres.z[j];
      smallest = std::min(smallest, std::sqrt(dx * dx + dy * dy + dz * dz) - spheres.radius[i] - spheres.radius[j]);
    }
  }
  EXPECT_EQ(MeasurePacking(spheres, cavity, {}).smallestGap, smallest);
}

// Edges run from 0 in steps of step up to last. The 1e-9 slack keeps the last edge when repeated
// addition lands just above it. Edges(0.5, 10) gives 21 edges and 20 bins; Edges(0.05, 2) gives 41
// edges and 40 bins.
std::vector<double> Edges(double step, double last) {
  std::vector<double> edges;
  for (double e = 0; e <= last + 1e-9; e += step) edges.push_back(e);
  return edges;
}

TEST(PackingStats, PairCorrelationOfIndependentCentresIsOneUpToTheNarrowestSide) {
  // Up to the box's own size, where a shell's share uncorrected for the
  // walls would be off by half.
  const Cavity cavity = Box(10, 12, 14);
  PhiloxStream stream(4, 4, 0);
  Spheres spheres;
  constexpr int Centres = 4000;
  for (int i = 0; i < Centres; ++i) spheres.Add(10 * stream(), 12 * stream(), 14 * stream(), 0.1);
  const std::vector<double> edges = Edges(0.5, 10);
  const PackingStats stats = MeasurePacking(spheres, cavity, edges);
  ASSERT_EQ(stats.pairCorrelation.size(), edges.size() - 1);
  // The share of pairs each bin expects, from pairs of points drawn apart.
  constexpr int Pairs = 4000000;
  // Each bin's share is estimated from the difference of two uniform points in the box, binned by
  // distance / 0.5 to match the edges. Distances beyond 10 fall in no bin.
  std::vector<double> share(edges.size() - 1, 0.0);
  PhiloxStream pairs(5, 5, 0);
  for (int k = 0; k < Pairs; ++k) {
    const double dx = 10 * (pairs() - pairs()), dy = 12 * (pairs() - pairs()), dz = 14 * (pairs() - pairs());
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    const auto bin = static_cast<std::size_t>(distance / 0.5);
    if (bin < share.size()) share[bin] += 1.0 / Pairs;
  }
  // Bin 0 is skipped. 4000 centres make 7,998,000 pairs, and the expected count is that times the
  // bin's share. The bound adds five relative standard errors, 1/√n, of the measured count and of
  // the sampled share.
  for (std::size_t k = 1; k < share.size(); ++k) {
    SCOPED_TRACE(edges[k]);
    // Five standard errors of the bin's count and of its drawn share.
    const double expected = Centres * (Centres - 1) / 2.0 * share[k];
    EXPECT_NEAR(stats.pairCorrelation[k], 1.0, 5 / std::sqrt(expected) + 5 / std::sqrt(share[k] * Pairs));
  }
  // The bin ending at the narrowest side, 10, must also lie within a fixed 0.1 of one.
  EXPECT_NEAR(stats.pairCorrelation.back(), 1.0, 0.1);
}

TEST(PackingStats, PairCorrelationOfHardEqualSpheresIsZeroBelowADiameter) {
  const Cavity cavity = Box(20, 20, 20);
  // 0.3 × 8000 / (π/6) ≈ 4583.66, truncated to 4583 spheres of radius 0.5, for a fraction just
  // under 0.3.
  const auto count = static_cast<std::size_t>(0.3 * 8000 / Ball(0.5));
  PhiloxStream stream(3, 0, 0);
  const Spheres spheres = PlaceHardSpheres(std::vector<double>(count, 0.5), cavity, FractionStream(stream));
  const std::vector<double> edges = Edges(0.05, 2);
  const PackingStats stats = MeasurePacking(spheres, cavity, edges);
  // Bins 0–19 span 0 to 1, one diameter, where hard spheres can have no centres. Bin 20, from 1 to
  // 1.05, is the contact shell. The fraction is checked to 1e-12 against whole balls, which holds
  // only if every placed sphere lies wholly inside the box.
  for (std::size_t k = 0; k < 20; ++k) EXPECT_EQ(stats.pairCorrelation[k], 0.0) << edges[k];
  EXPECT_GT(stats.pairCorrelation[20], 1.2);  // the contact shell
  EXPECT_GE(stats.smallestGap, 0.0);
  EXPECT_LT(stats.smallestGap, 0.01);
  EXPECT_NEAR(stats.packingFraction, static_cast<double>(count) * Ball(0.5) / 8000, 1e-12);
}

TEST(PackingStats, RefusesBinsBoxesAndSpheresItCannotMeasure) {
  // The narrowest side is 5, so edges may end at 5 but not at 5.5. Edges must also start at no
  // less than 0, strictly increase and be numbers. A zero side, a NaN centre and a zero radius are
  // refused as well.
  const Cavity cavity = Box(10, 10, 5);
  const Spheres one = One(1, 1, 1, 1);
  for (const std::vector<double>& edges :
       std::vector<std::vector<double>>{{-1, 1}, {0, 2, 2}, {0, 3, 1}, {0, 5.5}, {0, std::nan("")}}) {
    EXPECT_THROW(MeasurePacking(one, cavity, edges), SimulationError);
  }
  EXPECT_NO_THROW(MeasurePacking(one, cavity, {0, 5}));
  EXPECT_THROW(MeasurePacking(one, Box(10, 0, 10), {}), SimulationError);
  EXPECT_THROW(MeasurePacking(One(1, std::nan(""), 1, 1), cavity, {}), SimulationError);
  EXPECT_THROW(MeasurePacking(One(1, 1, 1, 0), cavity, {}), SimulationError);
}

}  // namespace
}  // namespace photonsim
