// Walls that reflect: what a path leaves at each wall, and what it carries on.
// Expected exits of the empty boxes from tests/reference/reflecting_walls_exits.py.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "simulation/path/path_tracer.h"
#include "tests/continuum_walk.h"
#include "tests/sanitized_build.h"

namespace photonsim {
namespace {

bool IsSideWall(Face face) { return face == Face::X0 || face == Face::XL || face == Face::Y0 || face == Face::YL; }

// Each exit rounds 1 - r, its share and the weight carried on (at most 2u of
// the weight together, u = epsilon / 2) and one addition to its face group
// (u); the four groups' sum rounds three times more.
double ShareRoundingBound(std::size_t exits) {
  return (3.0 * static_cast<double>(exits) + 3) * std::numeric_limits<double>::epsilon() / 2;
}

struct EnergyCase {
  const char* name;
  ParameterTexts texts;
  int paths;
  std::int32_t maxScatterings = DefaultMaxScatterings;
  // The paths of `paths` that must end cut off or trapped, for a case meant
  // to show those ends.
  int leastCutOff = 0;
  int leastTrapped = 0;
};

TEST(ReflectingWalls, EveryPathsSharesAddUpToOneAndItsExitsToEachFaceGroup) {
  const EnergyCase cases[] = {
      {"defaults, r_w = r_o = 0.5", {.wallReflection = "0.5", .outputReflection = "0.5"}, 300},
      {"thin dense column, mirror side walls",
       {.scatterers = "400", .radius = "0.8", .lx = "5", .ly = "5", .wallReflection = "1", .outputReflection = "0.5"},
       200},
      {"non-cubic box, slanted entry, r_w = 0.9, r_o = 0.3",
       {.scatterers = "2000",
        .radius = "1.5",
        .lx = "30",
        .ly = "70",
        .l = "50",
        .xd = "0.6",
        .zd = "0.8",
        .wallReflection = "0.9",
        .outputReflection = "0.3"},
       300},
      {"narrow sparse column, most paths cut off",
       {.scatterers = "20", .radius = "0.5", .lx = "2", .ly = "2", .wallReflection = "0.5", .outputReflection = "0.9"},
       300,
       DefaultMaxScatterings,
       150},
      {"defaults, r_w = r_o = 0.9, a low scattering limit",
       {.wallReflection = "0.9", .outputReflection = "0.9"},
       300,
       30,
       0,
       50},
  };
  for (const EnergyCase& c : cases) {
    SCOPED_TRACE(c.name);
    PathTracer tracer(ConvertParameters(c.texts), SearchMethod::Grid, {}, c.maxScatterings);
    int cutOff = 0, trapped = 0;
    for (int path = 0; path < c.paths; ++path) {
      const PathRecord record = tracer.Trace(path);
      SCOPED_TRACE(path);
      double output = 0, incident = 0, sides = 0;
      for (const PathExit& exit : record.exits) {
        ASSERT_NE(exit.face, Face::None);
        EXPECT_GT(exit.share, 0);
        (exit.face == Face::Output ? output : exit.face == Face::Incident ? incident : sides) += exit.share;
      }
      // Added up in path order, as the photon adds them: the same doubles.
      EXPECT_EQ(output, record.transmitted);
      EXPECT_EQ(incident, record.reflected);
      EXPECT_EQ(sides, record.lost);
      const double total = record.transmitted + record.reflected + record.lost + record.cutOff;
      EXPECT_LE(std::fabs(total - 1), ShareRoundingBound(record.exits.size()));
      switch (record.outcome) {
        case PathOutcome::Wall:
          EXPECT_EQ(record.cutOff, 0.0);
          break;
        case PathOutcome::CutOff:
          EXPECT_GT(record.cutOff, 0);
          EXPECT_LT(record.cutOff, CutOffWeight);
          ++cutOff;
          break;
        case PathOutcome::Trapped:
          EXPECT_GE(record.cutOff, CutOffWeight);
          ++trapped;
          break;
      }
    }
    EXPECT_GE(cutOff, c.leastCutOff);
    EXPECT_GE(trapped, c.leastTrapped);
  }
}

TEST(ReflectingWalls, MirrorSideWallsLoseNothingSideways) {
  const ParameterTexts media[] = {
      {.wallReflection = "1"},
      {.scatterers = "400",
       .radius = "0.8",
       .lx = "5",
       .ly = "5",
       .xd = "0.48",
       .yd = "0.36",
       .zd = "0.8",
       .wallReflection = "1"},
  };
  for (const ParameterTexts& texts : media) {
    SCOPED_TRACE(texts.scatterers);
    PathTracer tracer(ConvertParameters(texts), SearchMethod::Grid);
    for (int path = 0; path < 200; ++path) {
      const PathRecord record = tracer.Trace(path);
      SCOPED_TRACE(path);
      EXPECT_EQ(record.lost, 0.0);
      // With r_o = 0 too the photon leaves whole, through z = 0 or z = L.
      EXPECT_EQ(record.transmitted + record.reflected + record.cutOff, 1.0);
      EXPECT_LE(record.exits.size(), 1u);
      for (const PathExit& exit : record.exits) EXPECT_FALSE(IsSideWall(exit.face));
    }
  }
}

struct GeometryCase {
  const char* name;
  Cavity cavity;
  Vec3 direction;
  std::vector<PathExit> exits;  // histogram bins left out
  PathOutcome outcome = PathOutcome::Wall;
  double cutOff = 0.0;
};

// Rounding over a few steps of lengths below 50.
constexpr double GeometryTolerance = 1e-12;

void ExpectExits(const GeometryCase& c) {
  SCOPED_TRACE(c.name);
  PathTracer tracer({0, 0.0, c.cavity, c.direction, 0}, SearchMethod::BruteForce);
  const PathRecord record = tracer.Trace(0);
  ASSERT_EQ(record.exits.size(), c.exits.size());
  double transmitted = 0, reflected = 0, lost = 0;
  for (std::size_t i = 0; i < c.exits.size(); ++i) {
    SCOPED_TRACE(i);
    const PathExit& got = record.exits[i];
    const PathExit& want = c.exits[i];
    EXPECT_EQ(got.face, want.face);
    EXPECT_NEAR(got.point.x, want.point.x, GeometryTolerance);
    EXPECT_NEAR(got.point.y, want.point.y, GeometryTolerance);
    EXPECT_NEAR(got.point.z, want.point.z, GeometryTolerance);
    EXPECT_EQ(got.direction, want.direction);
    EXPECT_NEAR(got.length, want.length, GeometryTolerance);
    EXPECT_EQ(got.share, want.share);
    (want.face == Face::Output ? transmitted : want.face == Face::Incident ? reflected : lost) += want.share;
  }
  EXPECT_EQ(record.outcome, c.outcome);
  EXPECT_EQ(record.cutOff, c.cutOff);
  EXPECT_EQ(record.transmitted, transmitted);
  EXPECT_EQ(record.reflected, reflected);
  EXPECT_EQ(record.lost, lost);
}

// Through the centre of z = 0 in a 10 × 14 × 16 box along (0.48, 0.36, 0.8):
// x = 10 at t = 5 / 0.48, then y = 14 after 3.25 / 0.36 more, then z = 16
// at t = 20 in all.
TEST(ReflectingWalls, ASlantedPhotonLeavesHalfAtEachSideWallAndReflectsSpecularly) {
  const Cavity box{10, 14, 16, 0.5, 0.0};
  const Vec3 along{0.48, 0.36, 0.8};
  const Vec3 afterX{-0.48, 0.36, 0.8};
  const Vec3 afterY{-0.48, -0.36, 0.8};
  const Vec3 atOutput{5.4, 13.8, 16};
  const GeometryCase cases[] = {
      {"r_w = 0.5",
       box,
       along,
       {{Face::XL, {10, 10.75, 25.0 / 3}, along, 125.0 / 12, 0.5},
        {Face::YL, {17.0 / 3, 14, 140.0 / 9}, afterX, 175.0 / 9, 0.25},
        {Face::Output, atOutput, afterY, 20, 0.25}}},
      // A mirror takes nothing: no exit of share 0.
      {"r_w = 1", {10, 14, 16, 1.0, 0.0}, along, {{Face::Output, atOutput, afterY, 20, 1.0}}},
  };
  for (const GeometryCase& c : cases) ExpectExits(c);
}

// Along (2, 2, 1) / 3 from (4, 4, 0), x = 8 and y = 8 lie at the same
// distance 6; with L = 2 so does z = L.
TEST(ReflectingWalls, WallsAtTheSameDistanceAreTakenInPlaneOrder) {
  const Vec3 along{2.0 / 3, 2.0 / 3, 1.0 / 3};
  const Vec3 afterX{-2.0 / 3, 2.0 / 3, 1.0 / 3};
  const Vec3 afterXY{-2.0 / 3, -2.0 / 3, 1.0 / 3};
  const Vec3 afterXYZ{-2.0 / 3, -2.0 / 3, -1.0 / 3};
  const Vec3 edge{8, 8, 2};
  const GeometryCase cases[] = {
      {"edge x = Lx, y = Ly",
       {8, 8, 5, 0.5, 0.0},
       along,
       {{Face::XL, edge, along, 6, 0.5},
        {Face::YL, edge, afterX, 6, 0.25},
        {Face::Output, {2, 2, 5}, afterXY, 15, 0.25}}},
      {"corner x = Lx, y = Ly, z = L",
       {8, 8, 2, 0.5, 0.5},
       along,
       {{Face::XL, edge, along, 6, 0.5},
        {Face::YL, edge, afterX, 6, 0.25},
        {Face::Output, edge, afterXY, 6, 0.125},
        {Face::Incident, {4, 4, 0}, afterXYZ, 12, 0.125}}},
  };
  for (const GeometryCase& c : cases) ExpectExits(c);
}

TEST(ReflectingWalls, AnOutputSurfaceThatReflectsHalfSendsTheOtherHalfBackToTheIncidentFace) {
  ExpectExits({"straight along z",
               {10, 10, 20, 0.0, 0.5},
               {0, 0, 1},
               {{Face::Output, {5, 5, 20}, {0, 0, 1}, 20, 0.5}, {Face::Incident, {5, 5, 0}, {0, 0, -1}, 40, 0.5}}});
}

// Along (0.6, 0, 0.8) in a column 1 wide the photon meets x = 1 and x = 0 in
// turn, every 1 / 0.6, 4/3 higher each time; after the 20th wall its weight
// 2^-20 lies below CutOffWeight, 2^-19 above it.
TEST(ReflectingWalls, APathEndsAsCutOffAtTheWallThatLeavesItBelowTheCutOffWeight) {
  GeometryCase c{"narrow column", {1, 1, 100, 0.5, 0.0}, {0.6, 0, 0.8}, {}, PathOutcome::CutOff, std::ldexp(1.0, -20)};
  for (int k = 0; k < 20; ++k) {
    const bool atXL = k % 2 == 0;
    const double length = (k + 0.5) / 0.6;
    c.exits.push_back({atXL ? Face::XL : Face::X0,
                       {atXL ? 1.0 : 0.0, 0.5, 0.8 * length},
                       {atXL ? 0.6 : -0.6, 0, 0.8},
                       length,
                       std::ldexp(1.0, -(k + 1))});
  }
  ExpectExits(c);
}

struct Box {
  double size[3];
  double outputReflection;
};

// The share of one photon of a continuum walk that leaves through z = L:
// exponential free paths, isotropic scattering, mirror side walls, the output
// surface reflecting `outputReflection` of the weight, z = 0 reflecting
// nothing, and a path ending once its weight falls below CutOffWeight.
double ContinuumTransmission(std::mt19937_64& random, double meanFreePath, const Box& box) {
  double p[3] = {box.size[0] / 2, box.size[1] / 2, 0};
  double d[3] = {0, 0, 1};
  double weight = 1, transmitted = 0;
  for (;;) {
    const double free = FreePath(random, meanFreePath);
    double wall = std::numeric_limits<double>::infinity();
    int axis = -1;
    for (int a = 0; a < 3; ++a) {
      const double t = d[a] > 0 ? (box.size[a] - p[a]) / d[a] : d[a] < 0 ? -p[a] / d[a] : wall;
      if (t < wall) {
        wall = t;
        axis = a;
      }
    }
    if (free < wall) {
      for (int a = 0; a < 3; ++a) p[a] += free * d[a];
      IsotropicDirection(random, d);
      continue;
    }
    // Free paths have no memory: after a wall the next one starts afresh.
    for (int a = 0; a < 3; ++a) p[a] += wall * d[a];
    if (axis == 2 && d[2] < 0) return transmitted;
    if (axis == 2) {
      transmitted += (1 - box.outputReflection) * weight;
      weight *= box.outputReflection;
      if (weight < CutOffWeight) return transmitted;
    }
    p[axis] = d[axis] > 0 ? box.size[axis] : 0;
    d[axis] = -d[axis];
  }
}

// Spheres of radius 0.04 with a mean free path of 2.5 fill 2.1 % of a column
// 4 × 4 × 12; specular reflection off a sphere hit at a random spot scatters
// isotropically. With r_o = 0.3 rather than 0.5 an output surface that let
// out r instead of 1 - r shows (0.18 against 0.25), as does r_w = 0.9 (0.11).
TEST(ReflectingWalls, MirrorSideWallsInADiluteMediumTransmitAsAContinuumWalk) {
  constexpr int Scatterers = 15000;
  constexpr double Radius = 0.04;
  const Box box{{4, 4, 12}, 0.3};
  const ParameterTexts texts{.scatterers = "15000",
                             .radius = "0.04",
                             .lx = "4",
                             .ly = "4",
                             .l = "12",
                             .wallReflection = "1",
                             .outputReflection = "0.3"};
  const double density = Scatterers / (box.size[0] * box.size[1] * box.size[2]);
  const double meanFreePath = 1 / (density * std::numbers::pi * Radius * Radius);

  Sample walk;
  std::mt19937_64 random(20261217);
  for (int photon = 0; photon < 200000; ++photon) walk.Add(ContinuumTransmission(random, meanFreePath, box));

  Sample traced;
  PathTracer tracer(ConvertParameters(texts), SearchMethod::Grid);
  for (int path = 0; path < 4000 / SanitizedPathsDivisor; ++path) traced.Add(tracer.Trace(path).transmitted);

  const double tolerance = 4 * std::hypot(walk.StandardError(), traced.StandardError());
  EXPECT_NEAR(traced.Mean(), walk.Mean(), tolerance);
  EXPECT_LT(tolerance, 0.15 * std::sqrt(SanitizedPathsDivisor) * walk.Mean());
}

}  // namespace
}  // namespace photonsim
