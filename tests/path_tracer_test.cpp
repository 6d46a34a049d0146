#include "simulation/path/path_tracer.h"

#include <gtest/gtest.h>

#include <limits>

namespace photonsim {
namespace {

// Reference values from tests/reference/trace_default_paths.py, a separate,
// plain evaluation of the same formulas in double precision: any change of
// the order of operations, the random stream or the tie rules shows here.
TEST(PathTracer, ReproducesTheDefaultMediaBitForBit) {
  const struct {
    int path;
    double length;
    std::int32_t scatterings;
    Vec3 end;
  } expected[] = {
      {0, 35.44396725979155, 1, {59.89404718049066, 82.00470347767418, 0.0}},
      {1, 85.51628645722198, 7, {54.85320487400955, 55.81034575025679, 0.0}},
      {2, 91.38732157574718, 7, {48.07152007282308, 84.57579499065595, 4.440892098500626e-16}},
      {8, 136.95206576402057, 14, {40.253287358320286, 100.0, 15.865053368183165}},
      {44, 197.75728258437812, 16, {0.0, 43.17269913104209, 11.914629208635251}},
      {102, 605.7543746220365, 64, {20.620610165027536, 46.93980189492931, 0.0}},
      {299, 87.37082120785473, 5, {87.09548132228802, 100.0, 20.498907940966866}},
  };
  for (const SearchMethod search : {SearchMethod::BruteForce, SearchMethod::Grid}) {
    PathTracer tracer(ConvertParameters(ParameterTexts{}), search);
    for (const auto& want : expected) {
      const PathRecord outcome = tracer.Trace(want.path);
      SCOPED_TRACE(want.path);
      EXPECT_EQ(outcome.path, want.path);
      EXPECT_EQ(outcome.length, want.length);
      EXPECT_EQ(outcome.scatterings, want.scatterings);
      EXPECT_EQ(outcome.end.x, want.end.x);
      EXPECT_EQ(outcome.end.y, want.end.y);
      EXPECT_EQ(outcome.end.z, want.end.z);
    }
  }
}

bool SameMarks(const WallMarks& a, const WallMarks& b) {
  return a.outputSurface == b.outputSurface && a.incidentSurface == b.incidentSurface && a.wallX0 == b.wallX0 &&
         a.wallXL == b.wallXL && a.wallY0 == b.wallY0 && a.wallYL == b.wallYL;
}

// At a limit of 7 scatterings: path 1 scatters for the 7th time just before it
// would reach a wall, path 8 half way; path 3 reaches a wall after 6, path 0
// after 1. Reference values from tests/reference/trace_limited_paths.py 7 0 1 3 8.
TEST(PathTracer, EndsAPathAtTheScatteringLimitAndLeavesOneThatReachesAWallBelowIt) {
  constexpr std::int32_t Limit = 7;
  const struct {
    int path;
    PathOutcome outcome;
    double length;
    std::int32_t scatterings;
    Vec3 end;
    Vec3 direction;
  } expected[] = {
      {0, PathOutcome::Wall, 35.44396725979155, 1, {59.89404718049066, 82.00470347767418, 0.0},
       {0.2948824873783413, 0.9538691697278511, -0.0563730935842881}},
      {1, PathOutcome::Trapped, 62.103483453834826, 7, {72.47405059925777, 60.95901157139889, 14.531220893807252},
       {-0.7526158112165804, -0.2199081340409021, -0.6206527638619349}},
      {3, PathOutcome::Wall, 93.0570285860549, 6, {0.0, 62.54522906646229, 24.660064793206942},
       {-0.9571166207631139, 0.2573657945468467, 0.13300609781611034}},
      {8, PathOutcome::Trapped, 38.76984329809038, 7, {53.21695850557912, 50.06954461361674, 15.866182783847453},
       {-0.7278060212274781, -0.6756470536236013, -0.11747107897170878}},
  };
  const Parameters parameters = ConvertParameters(ParameterTexts{});
  for (const SearchMethod search : {SearchMethod::BruteForce, SearchMethod::Grid}) {
    PathTracer limited(parameters, search, {}, Limit);
    PathTracer unlimited(parameters, search, {}, std::numeric_limits<std::int32_t>::max());
    for (const auto& want : expected) {
      SCOPED_TRACE(want.path);
      const PathRecord record = limited.Trace(want.path);
      EXPECT_EQ(record.outcome, want.outcome);
      EXPECT_EQ(record.path, want.path);
      EXPECT_EQ(record.length, want.length);
      EXPECT_EQ(record.scatterings, want.scatterings);
      EXPECT_EQ(record.end.x, want.end.x);
      EXPECT_EQ(record.end.y, want.end.y);
      EXPECT_EQ(record.end.z, want.end.z);
      EXPECT_EQ(record.direction.x, want.direction.x);
      EXPECT_EQ(record.direction.y, want.direction.y);
      EXPECT_EQ(record.direction.z, want.direction.z);
      // A wall path keeps its marks and bin; a trapped one has neither.
      const PathRecord wall = want.outcome == PathOutcome::Wall ? unlimited.Trace(want.path) : PathRecord{};
      EXPECT_TRUE(SameMarks(record.marks, wall.marks));
      EXPECT_EQ(record.histogramBin, wall.histogramBin);
    }
  }
}

}  // namespace
}  // namespace photonsim
