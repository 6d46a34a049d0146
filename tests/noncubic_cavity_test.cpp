// A cavity whose three sizes differ, so that x, y and z are never
// interchangeable. Expected values from tests/reference/trace_noncubic_paths.py.
#include <gtest/gtest.h>

#include <cstdint>

#include "simulation/path/photon_step.h"
#include "simulation/state/set_up.h"

namespace photonsim {
namespace {

// The three sizes differ (30, 70, 50), so a coordinate placed with the wrong size would differ
// from the expected one; the photon starts at half of Lx and Ly on z = 0.
const ParameterTexts NonCubic{.scatterers = "300", .lx = "30", .ly = "70", .l = "50"};

// 300 centres: 296 placed in blocks, the last 4 one at a time.
TEST(NonCubicCavity, SetUpPlacesThePhotonAndEachCentreCoordinateWithItsOwnSize) {
  SimulationState state;
  // The centres below are compared exactly, bit for bit, so any change in the order or number of
  // random draws during set-up breaks them.
  SetUpMedium(state, NonCubic);
  EXPECT_EQ(state.PosX, 15.0);
  EXPECT_EQ(state.PosY, 35.0);
  EXPECT_EQ(state.PosZ, 0.0);
  const struct {
    int index;
    Vec3 centre;
  } expected[] = {
      {0, {6.984919309616089e-09, 2.196595766581595, 43.05242336122319}},
      {1, {6.077428953722119, 19.10448870388791, 33.58272092882544}},
      {295, {8.31748781260103, 28.142089389730245, 33.5854054428637}},
      {296, {14.097948360722512, 4.546252270229161, 4.159450612496585}},
      {299, {18.41485355515033, 44.73309418419376, 47.628775564953685}},
  };
  for (const auto& c : expected) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(state.ScatX[c.index], c.centre.x);
    EXPECT_EQ(state.ScatY[c.index], c.centre.y);
    EXPECT_EQ(state.ScatZ[c.index], c.centre.z);
  }
  EXPECT_EQ(state.RandomSeed, 4091280668u);
}

// Paths 0 and 2 end on x = Lx, path 1 on y = Ly.
TEST(NonCubicCavity, TracesEachPathAsAnIndependentEvaluationDoes) {
  const struct {
    double length;
    std::int32_t scatterings;
    Vec3 end;
    bool onXL, onYL;
  } expected[] = {
      {53.818448742022454, 3, {30.0, 45.52246733098345, 40.97894755680017}, true, false},
      {99.53972328452511, 3, {12.963701991561914, 70.0, 30.182123085403855}, false, true},
      {45.59455048082634, 3, {30.0, 39.79788118406611, 26.642521861644205}, true, false},
  };
  SimulationState state;
  for (const auto& path : expected) {
    SCOPED_TRACE(path.length);
    // Set-up runs again on the same state before each path. The three expected paths differ even
    // so, which means something in `state` carries over from one call to the next.
    SetUpMedium(state, NonCubic);
    // Cleared so that the loop below steps at all; a state left done by the previous path would
    // otherwise skip it and leave `step` as it was default-built.
    state.PathDone = false;
    StepResult step;
    // The cap of 1000 steps keeps a path that never ends from hanging the test; the assertion
    // below then checks the last step taken.
    for (int steps = 0; steps < 1000 && !state.PathDone; ++steps) step = PhotonStep(state);
    // An ASSERT rather than an EXPECT, because the end point and the wall marks mean nothing
    // unless the last step reached a wall.
    ASSERT_EQ(step.kind, StepKind::WallReached);
    EXPECT_EQ(state.PathLength, path.length);
    EXPECT_EQ(state.ScatterCount, path.scatterings);
    EXPECT_EQ(step.point.x, path.end.x);
    EXPECT_EQ(step.point.y, path.end.y);
    EXPECT_EQ(step.point.z, path.end.z);
    EXPECT_EQ(step.marks.wallXL, path.onXL);
    EXPECT_EQ(step.marks.wallYL, path.onYL);
  }
}

}  // namespace
}  // namespace photonsim
