// Small spheres far apart: a continuum walk (tests/continuum_walk.h) predicts
// the path lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include "simulation/path/path_tracer.h"
#include "tests/continuum_walk.h"
#include "tests/sanitized_build.h"

namespace photonsim {
namespace {

// Distance from `p` along the unit vector `d` to the wall of the box [0, size]³.
double DistanceToWall(const double p[3], const double d[3], double size) {
  double nearest = std::numeric_limits<double>::infinity();
  for (int axis = 0; axis < 3; ++axis) {
    if (d[axis] > 0) nearest = std::min(nearest, (size - p[axis]) / d[axis]);
    if (d[axis] < 0) nearest = std::min(nearest, -p[axis] / d[axis]);
  }
  return nearest;
}

// The path length of one photon of the continuum walk.
double ContinuumWalk(std::mt19937_64& random, double meanFreePath, double size) {
  double p[3] = {size / 2, size / 2, 0};
  double d[3] = {0, 0, 1};
  double length = 0;
  for (;;) {
    const double free = FreePath(random, meanFreePath);
    const double wall = DistanceToWall(p, d, size);
    if (free >= wall) return length + wall;
    for (int axis = 0; axis < 3; ++axis) p[axis] += free * d[axis];
    length += free;
    IsotropicDirection(random, d);
  }
}

TEST(DiluteMedium, PathLengthsMatchAContinuumWalkWithTheSameFreePaths) {
  constexpr double Size = 100, Radius = 0.25;
  constexpr int Scatterers = 400000;
  const ParameterTexts texts{.scatterers = "400000", .radius = "0.25"};
  const double density = Scatterers / (Size * Size * Size);
  const double meanFreePath = 1 / (density * std::numbers::pi * Radius * Radius);

  Sample walk;
  std::mt19937_64 random(20261216);
  for (int photon = 0; photon < 100000; ++photon) walk.Add(ContinuumWalk(random, meanFreePath, Size));

  Sample traced;
  PathTracer tracer(ConvertParameters(texts), SearchMethod::Grid);
  for (int path = 0; path < 1000 / SanitizedPathsDivisor; ++path) traced.Add(tracer.Trace(path).length);

  // A reflection whose direction drifts from unit length gave a mean of some
  // 65 here, against the walk's 120: the tolerance must be well below that.
  const double tolerance = 4 * std::hypot(walk.StandardError(), traced.StandardError());
  EXPECT_NEAR(traced.Mean(), walk.Mean(), tolerance);
  EXPECT_LT(tolerance, 0.15 * std::sqrt(SanitizedPathsDivisor) * walk.Mean());
}

}  // namespace
}  // namespace photonsim
