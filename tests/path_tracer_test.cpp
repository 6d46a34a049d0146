#include "simulation/path_tracer.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace photonsim
