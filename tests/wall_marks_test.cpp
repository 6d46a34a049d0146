// The walls marked at a path's end, each compared on its own coordinate with
// its own size, strictly within the tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "simulation/path/photon_step.h"
#include "simulation/state/simulation_state.h"

namespace photonsim {
namespace {

std::string Names(const WallMarks& m) {
  const std::pair<bool, const char*> named[] = {
      {m.outputSurface, "output"}, {m.incidentSurface, "incident"}, {m.wallX0, "x0"},
      {m.wallXL, "xL"},            {m.wallY0, "y0"},                {m.wallYL, "yL"},
  };
  std::string names;
  for (const auto& [set, name] : named) {
    if (set) names += names.empty() ? name : std::string("+") + name;
  }
  return names;
}

struct StraightPath {
  const char* what;
  Vec3 size;
  Vec3 start;
  Vec3 direction;
  Vec3 end;
  const char* marks;
};

void ExpectEnd(const StraightPath& c) {
  SCOPED_TRACE(c.what);
  SimulationState state;
  state.CavityLx = c.size.x;
  state.CavityLy = c.size.y;
  state.CavityL = c.size.z;
  state.PosX = c.start.x;
  state.PosY = c.start.y;
  state.PosZ = c.start.z;
  state.DirX = c.direction.x;
  state.DirY = c.direction.y;
  state.DirZ = c.direction.z;
  state.PathDone = false;
  const StepResult step = PhotonStep(state);
  ASSERT_EQ(step.kind, StepKind::WallReached);
  EXPECT_EQ(step.point.x, c.end.x);
  EXPECT_EQ(step.point.y, c.end.y);
  EXPECT_EQ(step.point.z, c.end.z);
  EXPECT_TRUE(PhotonOf(state).position == step.point);
  EXPECT_EQ(Names(step.marks), c.marks);
}

// Three different sizes, and an interior start whose coordinates are none of
// them: a mark read from the wrong coordinate or size stays unset.
TEST(WallMarks, AStraightPathMarksOnlyTheWallItReaches) {
  const Vec3 size{30, 70, 50}, start{12, 34, 25};
  const StraightPath cases[] = {
      {"to x = Lx", size, start, {1, 0, 0}, {30, 34, 25}, "xL"},
      {"to x = 0", size, start, {-1, 0, 0}, {0, 34, 25}, "x0"},
      {"to y = Ly", size, start, {0, 1, 0}, {12, 70, 25}, "yL"},
      {"to y = 0", size, start, {0, -1, 0}, {12, 0, 25}, "y0"},
      {"to z = L", size, start, {0, 0, 1}, {12, 34, 50}, "output"},
      {"to z = 0", size, start, {0, 0, -1}, {12, 34, 0}, "incident"},
  };
  for (const StraightPath& c : cases) ExpectEnd(c);
}

// A box small enough that a coordinate can lie exactly 0.01 (the double) from
// each far wall: 0.023 - 0.013, 0.024 - 0.014 and 0.022 - 0.011999999999999999
// are all exactly 0.01 (tests/reference/wall_tolerance_values.py). At exactly
// 0.01 no mark; one step of the last bit nearer, the mark.
TEST(WallMarks, AWallWithinTheToleranceIsMarkedOnlyStrictlyWithinIt) {
  const Vec3 box{0.023, 0.024, 0.022};
  const double nearZeroWall = std::nextafter(0.01, 0.0), nearXL = std::nextafter(0.013, 1.0);
  const double atOutput = 0.011999999999999999;  // 0.022 - 0.01
  const double nearYL = std::nextafter(0.014, 1.0), nearOutput = std::nextafter(atOutput, 1.0);
  const StraightPath cases[] = {
      {"0.01 from x = 0", box, {0.01, 0.012, 0}, {0, 0, 1}, {0.01, 0.012, 0.022}, "output"},
      {"inside 0.01 from x = 0", box, {nearZeroWall, 0.012, 0}, {0, 0, 1}, {nearZeroWall, 0.012, 0.022}, "output+x0"},
      {"0.01 from x = Lx", box, {0.013, 0.012, 0}, {0, 0, 1}, {0.013, 0.012, 0.022}, "output"},
      {"inside 0.01 from x = Lx", box, {nearXL, 0.012, 0}, {0, 0, 1}, {nearXL, 0.012, 0.022}, "output+xL"},
      {"0.01 from y = 0", box, {0.0115, 0.01, 0.022}, {0, 0, -1}, {0.0115, 0.01, 0}, "incident"},
      {"inside 0.01 from y = 0", box, {0.0115, nearZeroWall, 0.022}, {0, 0, -1}, {0.0115, nearZeroWall, 0}, "incident+y0"},
      {"0.01 from y = Ly", box, {0.0115, 0.014, 0.022}, {0, 0, -1}, {0.0115, 0.014, 0}, "incident"},
      {"inside 0.01 from y = Ly", box, {0.0115, nearYL, 0.022}, {0, 0, -1}, {0.0115, nearYL, 0}, "incident+yL"},
      {"0.01 from z = 0", box, {0, 0.012, 0.01}, {1, 0, 0}, {0.023, 0.012, 0.01}, "xL"},
      {"inside 0.01 from z = 0", box, {0, 0.012, nearZeroWall}, {1, 0, 0}, {0.023, 0.012, nearZeroWall}, "incident+xL"},
      {"0.01 from z = L", box, {0.023, 0.012, atOutput}, {-1, 0, 0}, {0, 0.012, atOutput}, "x0"},
      {"inside 0.01 from z = L", box, {0.023, 0.012, nearOutput}, {-1, 0, 0}, {0, 0.012, nearOutput}, "output+x0"},
  };
  for (const StraightPath& c : cases) ExpectEnd(c);
}

}  // namespace
}  // namespace photonsim
