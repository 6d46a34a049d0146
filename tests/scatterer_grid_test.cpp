#include "simulation/medium/scatterer_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "simulation/numbers/simulation_error.h"
#include "simulation/path/path_tracer.h"
#include "simulation/path/photon_step.h"
#include "simulation/state/set_up.h"

namespace photonsim {
namespace {

NearestHit Brute(const SimulationState& state, double bound) {
  const Photon photon = PhotonOf(state);
  return FindNearestScatterer(MediumOf(state), photon.position, photon.direction, bound);
}

NearestHit Grid(const ScattererGrid& grid, const SimulationState& state, double bound) {
  const Photon photon = PhotonOf(state);
  return grid.FindNearest(MediumOf(state), photon.position, photon.direction, bound);
}

// Whether a search from the state's photon fell back to testing every scatterer.
bool SearchedByBruteForce(const ScattererGrid& grid, const SimulationState& state) {
  const std::int64_t before = grid.Counts().bruteForce;
  Grid(grid, state, NoHitDistance);
  return grid.Counts().bruteForce > before;
}

// Random media of every shape: thin and flat cavities, spheres from tiny to
// larger than the cavity, from sparse to crowded.
SimulationState RandomMedium(std::mt19937_64& random) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double sizes[] = {1e-3, 0.5, 7.0, 100.0, 300.0};
  const double radii[] = {1e-6, 0.05, 1.0, 2.5, 40.0, 500.0};
  SimulationState state;
  state.CavityLx = sizes[random() % 5];
  state.CavityLy = sizes[random() % 5];
  state.CavityL = sizes[random() % 5];
  state.ScattererRadius = radii[random() % 6];
  state.ScattererCount = static_cast<std::int32_t>(1 + random() % 400);
  state.RandomSeed = static_cast<std::uint32_t>(random());
  PlaceScatterers(state);
  // Now and then two spheres share a centre: the lower index must win the tie.
  if (state.ScattererCount > 3 && random() % 4 == 0) {
    state.ScatX[3] = state.ScatX[1];
    state.ScatY[3] = state.ScatY[1];
    state.ScatZ[3] = state.ScatZ[1];
  }
  return state;
}

// Mostly unit directions, some along axes or in coordinate planes with exact
// zeros; some a little or far off unit length, as reflections leave them.
Vec3 RandomDirection(std::mt19937_64& random) {
  std::normal_distribution<double> normal;
  Vec3 d{normal(random), normal(random), normal(random)};
  switch (random() % 6) {
    case 0:
      d = {0.0, 0.0, 1.0};
      break;
    case 1:
      d = {0.0, -1.0, 0.0};
      break;
    case 2:
      d.x = 0.0;
      break;
    default:
      break;
  }
  const double scales[] = {1.0, 1.0, 1.0, 1.0, 1.0 + 1e-9, 1.0 - 1e-7, 1.001, 0.3, 1.7, 40.0, 1e3, 1e8};
  const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) / scales[random() % 12];
  return {d.x / length, d.y / length, d.z / length};
}

// Inside the cavity, on its faces, or at a scatterer's centre (inside it).
Vec3 RandomPosition(std::mt19937_64& random, const SimulationState& state) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  switch (random() % 5) {
    case 0:
      return {state.CavityLx / 2, state.CavityLy / 2, 0.0};
    case 1:
      return {state.ScatX[0], state.ScatY[0], state.ScatZ[0]};
    case 2:
      return {state.CavityLx, unit(random) * state.CavityLy, unit(random) * state.CavityL};
    default:
      return {unit(random) * state.CavityLx, unit(random) * state.CavityLy, unit(random) * state.CavityL};
  }
}

void ExpectSameSearchesAsBruteForce(SimdTarget target) {
  std::mt19937_64 random(20261215);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int hits = 0;
  std::int64_t byGrid = 0;
  for (int medium = 0; medium < 300; ++medium) {
    SimulationState state = RandomMedium(random);
    ScattererGrid grid(target);
    grid.Build(MediumOf(state));
    for (int ray = 0; ray < 100; ++ray) {
      const Vec3 p = RandomPosition(random, state);
      const Vec3 d = RandomDirection(random);
      state.PosX = p.x, state.PosY = p.y, state.PosZ = p.z;
      state.DirX = d.x, state.DirY = d.y, state.DirZ = d.z;
      const double bound = random() % 3 == 0 ? NoHitDistance : unit(random) * 2 * state.CavityL;
      const NearestHit expected = Brute(state, bound);
      ASSERT_EQ(Grid(grid, state, bound), expected) << "medium " << medium << " ray " << ray;
      hits += expected.hit;
    }
    byGrid += grid.Counts().walks + grid.Counts().boxes;
  }
  EXPECT_GT(hits, 3000);  // the comparison is not of misses only
  EXPECT_GT(byGrid, 15000) << "nor of searches the grid left to the brute force";
}

TEST(ScattererGrid, FindsExactlyWhatTheBruteForceSearchFindsOnEverySimdTarget) {
  for (const SimdTarget target : SupportedSimdTargets()) {
    SCOPED_TRACE(SimdTargetName(target));
    ExpectSameSearchesAsBruteForce(target);
  }
}

// Media whose cells hold more than their slots: centres crowded into one
// corner, so that most go past a full cell, and cells so crowded that a
// search tests their slots in place rather than gathering them.
TEST(ScattererGrid, FindsExactlyWhatTheBruteForceSearchFindsWhereCellsOverflow) {
  const struct {
    const char* what;
    std::int32_t scatterers;
    double radius;
    double corner;  // the centres lie in [0, corner)^3 of a cavity of 100^3
  } media[] = {
      {"crowded corner", 2000, 2.5, 2.0},
      {"crowded cells", 60000, 40.0, 100.0},
  };
  for (const auto& m : media) {
    SCOPED_TRACE(m.what);
    std::mt19937_64 random(20261217);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Medium medium;
    medium.scatterers = m.scatterers;
    medium.radius = m.radius;
    medium.cavity.lx = medium.cavity.ly = medium.cavity.l = 100.0;
    for (std::int32_t i = 0; i < m.scatterers; ++i) {
      medium.x.push_back(unit(random) * m.corner);
      medium.y.push_back(unit(random) * m.corner);
      medium.z.push_back(unit(random) * m.corner);
    }
    ScattererGrid grid;
    grid.Build(medium.View());
    int hits = 0;
    for (int ray = 0; ray < 200; ++ray) {
      const Vec3 p{unit(random) * 100.0, unit(random) * 100.0, unit(random) * 100.0};
      const Vec3 d = RandomDirection(random);
      const double bound = unit(random) * 50.0;
      const NearestHit expected = FindNearestScatterer(medium.View(), p, d, bound);
      ASSERT_EQ(grid.FindNearest(medium.View(), p, d, bound), expected) << "ray " << ray;
      hits += expected.hit;
    }
    EXPECT_GT(hits, 20);
    EXPECT_GT(grid.Counts().walks + grid.Counts().boxes, 100);
  }
}

TEST(ScattererGrid, DeclinesWhereItsBoundsDoNotHold) {
  SimulationState state;
  state.CavityLx = state.CavityLy = state.CavityL = 100.0;
  state.ScattererRadius = 2.5;
  state.ScattererCount = 50;
  PlaceScatterers(state);
  state.DirZ = 1.0;
  ScattererGrid grid;
  grid.Build(MediumOf(state));
  ASSERT_FALSE(SearchedByBruteForce(grid, state));

  state.DirZ = 1e60;  // the formula's products could overflow
  EXPECT_TRUE(SearchedByBruteForce(grid, state));
  state.DirZ = 1.0;
  state.ScattererCount = 49;  // not the medium it was built over
  EXPECT_TRUE(SearchedByBruteForce(grid, state));
  state.ScattererCount = 50;

  const struct {
    const char* what;
    double SimulationState::*field;
    double value;
  } degenerate[] = {
      {"zero radius", &SimulationState::ScattererRadius, 0.0},
      {"negative radius", &SimulationState::ScattererRadius, -2.5},
      {"zero Lx", &SimulationState::CavityLx, 0.0},
      {"negative L", &SimulationState::CavityL, -100.0},
      {"huge Ly", &SimulationState::CavityLy, 1e300},
  };
  for (const auto& c : degenerate) {
    SimulationState odd = state;
    odd.*c.field = c.value;
    grid.Build(MediumOf(odd));
    EXPECT_TRUE(SearchedByBruteForce(grid, odd)) << c.what;
  }
}

// The grid's own arithmetic must raise no fault the brute force would not:
// the step checks the flags after the search.
TEST(ScattererGrid, RaisesNoFloatingPointFaultOfItsOwn) {
  for (const double length : {1e8, 1e20, 1e40, 1e49, 1e-120, 1e-310}) {
    SimulationState state;
    state.CavityLx = state.CavityLy = state.CavityL = 100.0;
    state.ScattererRadius = 2.5;
    state.ScattererCount = 300;
    PlaceScatterers(state);
    state.PosX = state.PosY = 50.0;
    state.DirX = 0.3 * length;
    state.DirZ = length;
    ScattererGrid grid;
    grid.Build(MediumOf(state));
    SimulationState plain = state;
    const auto outcome = [](SimulationState& s, const ScattererGrid* g) {
      try {
        const StepResult step = PhotonStep(s, g);
        return std::to_string(static_cast<int>(step.kind)) + " " + std::to_string(s.PosX) + " " +
               std::to_string(s.PosZ);
      } catch (const SimulationError& error) {
        return std::string(error.what());
      }
    };
    EXPECT_EQ(outcome(state, &grid), outcome(plain, nullptr)) << length;
  }
}

// Whole paths, with the grid declining now and then (a direction not of unit
// length at the start), come out bit for bit as without it.
TEST(ScattererGrid, LeavesEveryPathUnchanged) {
  const struct {
    ParameterTexts texts;
    int paths;
  } runs[] = {
      {{}, 150},
      {{.scatterers = "20000", .radius = "1", .lx = "60", .ly = "60", .l = "60"}, 40},
      {{.scatterers = "300", .radius = "0.5", .xd = "1", .zd = "1"}, 20},
      {{.scatterers = "500", .radius = "4", .xd = "0.6", .yd = "0", .zd = "0.8"}, 100},
  };
  for (const auto& run : runs) {
    const Parameters parameters = ConvertParameters(run.texts);
    PathTracer plain(parameters, SearchMethod::BruteForce);
    PathTracer accelerated(parameters, SearchMethod::Grid);
    for (int path = 0; path < run.paths; ++path) {
      const PathRecord expected = plain.Trace(path);
      const PathRecord outcome = accelerated.Trace(path);
      ASSERT_EQ(outcome.length, expected.length) << run.texts.scatterers << " path " << path;
      ASSERT_EQ(outcome.scatterings, expected.scatterings);
      ASSERT_TRUE(outcome.end == expected.end);
      ASSERT_TRUE(outcome.direction == expected.direction);
      ASSERT_EQ(outcome.histogramBin, expected.histogramBin);
    }
  }
}

// Paths of hundreds of reflections, some caught between spheres for good,
// compared step for step.
TEST(ScattererGrid, FollowsPathsOfManyReflectionsStepForStep) {
  const ParameterTexts dense{.scatterers = "5000", .lx = "40", .ly = "40", .l = "40"};
  SimulationState plain, accelerated;
  ScattererGrid grid;
  std::int32_t mostReflections = 0;
  for (int path = 0; path < 6; ++path) {
    SetUpMedium(plain, dense);
    SetUpMedium(accelerated, dense);
    grid.Build(MediumOf(accelerated));
    plain.PathDone = accelerated.PathDone = false;
    for (int step = 0; step < 600 && !plain.PathDone; ++step) {
      const StepResult expected = PhotonStep(plain);
      const StepResult outcome = PhotonStep(accelerated, &grid);
      ASSERT_EQ(outcome.kind, expected.kind) << "path " << path << " step " << step;
      ASSERT_TRUE(outcome.point == expected.point);
      ASSERT_TRUE(PhotonOf(accelerated).direction == PhotonOf(plain).direction);
      ASSERT_EQ(accelerated.PathLength, plain.PathLength);
    }
    mostReflections = std::max(mostReflections, plain.ScatterCount);
  }
  EXPECT_EQ(mostReflections, 600);
}

// Two spheres mirrored across the ray are hit at exactly the same distance.
// The higher index lies in the cell of lower x or y, which the grid visits
// first; the lowest index must win all the same. Crowded enough elsewhere
// (centres at y >= 16, off the ray) that cells are as narrow as a sphere,
// so the two centres fall in cells of their own. By hand: with the photon 2
// off each centre sideways and 10 before it, b = -20, c = 97.75, and the root
// is (20 - 3) / 2; with 1.5 off along both x and y, c = 98.25 and the root is
// (20 - sqrt 7) / 2.
TEST(ScattererGrid, GivesAnExactTieToTheLowestIndexAsTheBruteForceSearchDoes) {
  const Vec3 p{10, 10, 0}, d{0, 0, 1};
  const double bound = 20;
  const struct {
    const char* what;
    Vec3 lowerIndex;
    Vec3 higherIndex;
    double distance;
  } cases[] = {
      {"mirrored in x", {12, 10, 10}, {8, 10, 10}, 8.5},
      {"mirrored in y", {10, 12, 10}, {10, 8, 10}, 8.5},
      {"mirrored in x and y", {11.5, 11.5, 10}, {8.5, 8.5, 10}, (20 - std::sqrt(7.0)) / 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Medium medium;
    medium.radius = 2.5;
    medium.cavity = {20, 20, 20};
    for (int x = 0; x <= 20; ++x)
      for (const double y : {16.0, 18.0, 20.0})
        for (int z = 0; z <= 20; ++z) {
          medium.x.push_back(x);
          medium.y.push_back(y);
          medium.z.push_back(z);
        }
    const auto expectedIndex = static_cast<std::int32_t>(medium.x.size());
    for (const Vec3& centre : {c.lowerIndex, c.higherIndex}) {
      medium.x.push_back(centre.x);
      medium.y.push_back(centre.y);
      medium.z.push_back(centre.z);
    }
    medium.scatterers = static_cast<std::int32_t>(medium.x.size());
    ScattererGrid grid;
    grid.Build(medium.View());
    const NearestHit expected{c.distance, expectedIndex, true};
    EXPECT_EQ(FindNearestScatterer(medium.View(), p, d, bound), expected);
    EXPECT_EQ(grid.FindNearest(medium.View(), p, d, bound), expected);
    EXPECT_EQ(grid.Counts().walks, 1) << "the grid left the search to the brute force";
  }
}

// With the direction of unit length all along, every search follows the ray;
// none needs to test every scatterer.
TEST(ScattererGrid, FollowsTheRayOnEveryStepOfAUnitDirection) {
  const struct {
    ParameterTexts texts;
    int paths;
  } media[] = {
      {{}, 300},
      {{.scatterers = "100000", .lx = "300", .ly = "300", .l = "300"}, 10},
      {{.scatterers = "20000", .radius = "1", .xd = "0.6", .zd = "0.8"}, 50},
  };
  for (const auto& medium : media) {
    SCOPED_TRACE(medium.texts.scatterers);
    const Parameters parameters = ConvertParameters(medium.texts);
    Medium placed;
    ScattererGrid grid;
    FlightHistogram histogram{};
    std::int64_t steps = 0;
    for (int path = 0; path < medium.paths; ++path) {
      RandomSource random = RandomSource::AtPath(static_cast<std::uint64_t>(path), parameters.scatterers);
      PlaceMedium(placed, parameters, random);
      grid.Build(placed.View());
      Photon photon = Photon::Entering(parameters.cavity, parameters.direction);
      do ++steps;
      while (PhotonStep(placed.View(), photon, histogram, &grid).kind != StepKind::WallReached);
    }
    EXPECT_EQ(grid.Counts().walks, steps);
    EXPECT_EQ(grid.Counts().boxes + grid.Counts().bruteForce, 0);
  }
}

}  // namespace
}  // namespace photonsim
