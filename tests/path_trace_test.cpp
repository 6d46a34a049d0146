#include "simulation/path_trace.h"

#include <gtest/gtest.h>

namespace photonsim {
namespace {

// Reference values from a separate, plain evaluation of the same formulas in
// double precision (a second program, not this engine): any change of the
// order of operations, the random stream or the tie rules shows here.
TEST(TraceNextPath, ReproducesTheDefaultMediaBitForBit) {
  const struct {
    int path;
    double length;
    std::int32_t scatterings;
    Vec3 end;
  } expected[] = {
      {0, 35.44396725979155, 1, {59.89404718049066, 82.00470347767418, 0.0}},
      {1, 85.51628645955006, 7, {54.85320487664333, 55.810345754748326, 0.0}},
      {2, 91.38732147857675, 7, {48.071520028888145, 84.57579474065365, -4.440892098500626e-16}},
      {8, 113.22368486809293, 36, {55.25852524815727, 0.0, 81.45082504570813}},
      {44, 167.11436866116222, 37, {100.0, 57.972351646252264, 3.69604300320875}},
      {299, 87.3708212001898, 5, {87.0954813335979, 100.0, 20.498907931948786}},
  };
  SimulationState state;
  const ParameterTexts defaults;
  int path = 0;
  for (const auto& want : expected) {
    PathOutcome outcome;
    for (; path <= want.path; ++path) outcome = TraceNextPath(state, defaults);
    SCOPED_TRACE(want.path);
    EXPECT_EQ(outcome.length, want.length);
    EXPECT_EQ(outcome.scatterings, want.scatterings);
    EXPECT_EQ(outcome.end.x, want.end.x);
    EXPECT_EQ(outcome.end.y, want.end.y);
    EXPECT_EQ(outcome.end.z, want.end.z);
  }
}

}  // namespace
}  // namespace photonsim
