// Diffuse light in a box whose side walls and output face are mirrors:
// every photon leaves through z = 0, after a mean path length of
// 4 V / (Lx Ly), V the void volume (Blanco and Fournier, 2003), and leaves
// with cosine-weighted directions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "simulation/medium/philox_medium.h"
#include "simulation/path/media_source.h"
#include "simulation/path/source.h"
#include "simulation/run/run.h"
#include "tests/kolmogorov_smirnov.h"

namespace photonsim {
namespace {

constexpr std::uint64_t Seed = 5;

Parameters Mirrors(std::int32_t scatterers) {
  Parameters parameters{.scatterers = scatterers, .radius = 4, .cavity = {40, 40, 40, 1, 1}, .direction = {0, 0, 1}};
  parameters.source.kind = SourceKind::Lambertian;
  return parameters;
}

RunOptions Paths(std::int64_t count) {
  RunOptions run;
  run.count = count;
  run.threads = 2;
  run.media = {Generator::Philox, {}, Seed};
  return run;
}

// The void share of the run's media, from points drawn apart from them.
double VoidShare(const Parameters& parameters, std::int64_t media, int points) {
  const MediaSource source{Generator::Philox, {}, Seed};
  const Cavity& box = parameters.cavity;
  Medium medium;
  std::int64_t empty = 0;
  std::vector<double> u(static_cast<std::size_t>(3 * points));
  for (std::int64_t m = 0; m < media; ++m) {
    source.Place(medium, parameters, m);
    PhiloxFractions(Seed + 1, static_cast<std::uint64_t>(m), 0, 3 * points, u.data());
    for (int p = 0; p < points; ++p) {
      const Vec3 point = {u[3 * p] * box.lx, u[3 * p + 1] * box.ly, u[3 * p + 2] * box.l};
      if (!InsideSphere(medium.View(), point)) ++empty;
    }
  }
  return static_cast<double>(empty) / static_cast<double>(media * points);
}

// Every path leaves through z = 0 with its whole weight.
RunSummary Traced(const Parameters& parameters, std::int64_t count) {
  RunSummary summary;
  RunPaths(parameters, Paths(count), summary, {});
  EXPECT_EQ(summary.trapped, 0);
  EXPECT_EQ(MeanShare(summary, summary.reflected).mean, 1.0);
  return summary;
}

TEST(DiffuseLight, AnEmptyBoxOfMirrorsGivesAMeanPathLengthOfFourL) {
  const Parameters parameters = Mirrors(0);
  const Estimate length = MeanPathLength(Traced(parameters, 40000));
  EXPECT_NEAR(length.mean, 4 * parameters.cavity.l, 4 * length.standardError);
}

// Below the transition every void point is reached: V is the box's void.
TEST(DiffuseLight, AMediumOfMirrorsGivesAMeanPathLengthOfFourTimesItsVoidOverTheFace) {
  const Parameters parameters = Mirrors(120);
  const Cavity& box = parameters.cavity;
  const std::int64_t paths = 20000;
  const double share = VoidShare(parameters, 2000, 200);
  const double expected = 4 * share * box.lx * box.ly * box.l / (box.lx * box.ly);
  const Estimate length = MeanPathLength(Traced(parameters, paths));
  EXPECT_NEAR(length.mean, expected, 4 * length.standardError) << "void share " << share;
}

// Reciprocity: what leaves through z = 0 leaves as Lambertian light.
TEST(DiffuseLight, ExitsThroughTheIncidentFaceAreCosineWeighted) {
  const Parameters parameters = Mirrors(120);
  std::vector<double> cosines;
  RunSummary summary;
  RunPaths(parameters, Paths(5000), summary, [&cosines](const PathRecord& record) {
    for (const PathExit& exit : record.exits) {
      if (exit.face != Face::Incident) continue;
      cosines.push_back(-exit.direction.z / std::sqrt(Dot(exit.direction, exit.direction)));
    }
    return true;
  });
  EXPECT_LT(KolmogorovDistance(cosines, [](double c) { return c * c; }), KolmogorovBound(cosines.size()));
}

}  // namespace
}  // namespace photonsim
