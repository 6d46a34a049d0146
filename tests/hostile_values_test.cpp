// Extreme texts for the set-up fields, from text to the path's end: each gives
// a result or one of the documented messages, never an infinity, a NaN or a
// state that the next step mishandles; the grid agrees with the brute force
// on every one. The sanitizer build runs the same table for undefined
// behaviour.
#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "simulation/medium/scatterer_grid.h"
#include "simulation/numbers/simulation_error.h"
#include "simulation/path/photon_step.h"
#include "simulation/state/set_up.h"

namespace photonsim {
namespace {

constexpr int StepLimit = 100000;
constexpr double Subnormal = 4.9e-324;

using Field = std::string ParameterTexts::*;

struct HostileCase {
  const char* name;
  std::vector<std::pair<Field, std::string>> texts;
  std::string setUpFailure;            // empty: set-up succeeds
  std::string traceFailure;            // empty: the path reaches its end
  std::optional<double> pathLength;    // where the result is known exactly
  std::optional<Vec3> end;
};

void PrintTo(const HostileCase& hostile, std::ostream* out) { *out << hostile.name; }

struct Traced {
  SimulationState state;
  std::string failure;
  bool duringSetUp = false;
};

Traced Trace(const HostileCase& hostile, bool withGrid) {
  ParameterTexts texts;
  for (const auto& [field, text] : hostile.texts) texts.*field = text;
  Traced traced;
  ScattererGrid grid;
  try {
    SetUpMedium(traced.state, texts);
  } catch (const SimulationError& error) {
    traced.failure = error.what();
    traced.duringSetUp = true;
    return traced;
  }
  if (withGrid) grid.Build(MediumOf(traced.state));
  traced.state.PathDone = false;
  try {
    for (int step = 0; step < StepLimit && !traced.state.PathDone; ++step)
      PhotonStep(traced.state, withGrid ? &grid : nullptr);
  } catch (const SimulationError& error) {
    traced.failure = error.what();
  }
  return traced;
}

bool AllFinite(const SimulationState& s) {
  for (double value : {s.ScattererRadius, s.CavityLx, s.CavityLy, s.CavityL, s.DirX, s.DirY, s.DirZ, s.PosX, s.PosY,
                       s.PosZ, s.PathLength})
    if (!std::isfinite(value)) return false;
  for (double count : s.FlightHistogram)
    if (!std::isfinite(count)) return false;
  return true;
}

std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

const char* const Overflow = OverflowMessage;

const HostileCase HostileCases[] = {
    {"size 0 along x", {{&ParameterTexts::lx, "0"}}, "", "", {}, {}},
    {"negative size along x", {{&ParameterTexts::lx, "-100"}}, "", "", {}, {}},
    // No wall ahead: the photon moves the full 10000, and no bin counts it.
    {"size 0 along z", {{&ParameterTexts::l, "0"}}, "", "", 10000.0, Vec3{50, 50, 10000}},
    {"negative size along z", {{&ParameterTexts::l, "-100"}}, "", "", 10000.0, Vec3{50, 50, 10000}},
    {"subnormal size along z", {{&ParameterTexts::l, "4.9e-324"}}, "", "", Subnormal, Vec3{50, 50, Subnormal}},
    {"subnormal cavity",
     {{&ParameterTexts::lx, "4.9e-324"}, {&ParameterTexts::ly, "4.9e-324"}, {&ParameterTexts::l, "4.9e-324"}},
     "", "", Subnormal, Vec3{0, 0, Subnormal}},
    {"size 1e308 along x", {{&ParameterTexts::lx, "1e308"}}, "", Overflow, {}, {}},
    {"size 1e308 along z", {{&ParameterTexts::l, "1e308"}}, "", Overflow, {}, {}},
    {"size beyond a double", {{&ParameterTexts::ly, "1e999"}}, "'1e999' is not a valid floating point value", "", {},
     {}},
    {"zero direction",
     {{&ParameterTexts::xd, "0"}, {&ParameterTexts::yd, "0"}, {&ParameterTexts::zd, "0"}},
     "", "", 10000.0, Vec3{50, 50, 0}},
    // 100 / 4.9e-324 to the output surface overflows.
    {"subnormal direction", {{&ParameterTexts::zd, "4.9e-324"}}, "", Overflow, {}, {}},
    {"direction of length 1e308", {{&ParameterTexts::zd, "1e308"}}, "", Overflow, {}, {}},
    // Distances are in units of the direction's length: 1e-148 takes it across.
    {"direction of length 1e150", {{&ParameterTexts::zd, "1e150"}}, "", "", 100 / 1e150, {}},
    {"direction of length 1e8", {{&ParameterTexts::zd, "1e8"}}, "", "", {}, {}},
    {"radius 0", {{&ParameterTexts::radius, "0"}}, "", "", 100.0, Vec3{50, 50, 100}},
    {"negative radius", {{&ParameterTexts::radius, "-2.5"}}, "", "", {}, {}},
    // The photon starts inside every sphere, so it meets none.
    {"radius beyond the cavity", {{&ParameterTexts::radius, "1000"}}, "", "", 100.0, Vec3{50, 50, 100}},
    {"count 0", {{&ParameterTexts::scatterers, "0"}}, "", "", 100.0, Vec3{50, 50, 100}},
    {"negative count", {{&ParameterTexts::scatterers, "-4000"}}, "", "", 100.0, Vec3{50, 50, 100}},
    // Faults of the step's own arithmetic, each caught where it is raised.
    {"end point too far from the output surface",
     {{&ParameterTexts::scatterers, "0"},
      {&ParameterTexts::lx, "2"},
      {&ParameterTexts::l, "-1e306"},
      {&ParameterTexts::xd, "1"},
      {&ParameterTexts::zd, "1.79e308"}},
     "", Overflow, {}, {}},
    {"reflected direction beyond a double",
     {{&ParameterTexts::radius, "1e-200"}, {&ParameterTexts::zd, "2"}}, "", Overflow, {}, {}},
    {"move to the wall beyond a double",
     {{&ParameterTexts::scatterers, "0"}, {&ParameterTexts::l, "0"}, {&ParameterTexts::xd, "1"},
      {&ParameterTexts::zd, "1e308"}},
     "", Overflow, {}, {}},
    // The normal's x component is 0 / 0 before its y component is x / 0.
    {"radius 0 at a hit in a flat cavity",
     {{&ParameterTexts::radius, "0"}, {&ParameterTexts::lx, "0"}, {&ParameterTexts::zd, "2"}}, "",
     InvalidOperationMessage, {}, {}},
    {"count 1000000", {{&ParameterTexts::scatterers, "1000000"}}, "", "", {}, {}},
    {"count 1000001", {{&ParameterTexts::scatterers, "1000001"}}, "'1000001' is too many scatterers: at most 1000000",
     "", {}, {}},
    {"count beyond 32 bits", {{&ParameterTexts::scatterers, "2147483648"}},
     "'2147483648' is not a valid integer value", "", {}, {}},
};

class HostileValues : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileValues, EndInAResultOrTheDocumentedMessage) {
  const HostileCase& hostile = GetParam();
  const Traced brute = Trace(hostile, false);
  const std::string& expected = hostile.setUpFailure.empty() ? hostile.traceFailure : hostile.setUpFailure;
  EXPECT_EQ(brute.failure, expected);
  EXPECT_EQ(brute.duringSetUp, !hostile.setUpFailure.empty());
  EXPECT_TRUE(AllFinite(brute.state));
  if (expected.empty()) {
    EXPECT_TRUE(brute.state.PathDone);
    if (hostile.pathLength) {
      EXPECT_EQ(brute.state.PathLength, *hostile.pathLength);
    }
    if (hostile.end) {
      EXPECT_EQ(brute.state.PosX, hostile.end->x);
      EXPECT_EQ(brute.state.PosY, hostile.end->y);
      EXPECT_EQ(brute.state.PosZ, hostile.end->z);
    }
  }

  const Traced grid = Trace(hostile, true);
  EXPECT_EQ(grid.failure, brute.failure);
  for (double SimulationState::*value : {&SimulationState::PosX, &SimulationState::PosY, &SimulationState::PosZ,
                                         &SimulationState::DirX, &SimulationState::DirY, &SimulationState::DirZ,
                                         &SimulationState::PathLength})
    EXPECT_EQ(Bits(grid.state.*value), Bits(brute.state.*value));
  EXPECT_EQ(grid.state.ScatterCount, brute.state.ScatterCount);
  EXPECT_EQ(grid.state.PathDone, brute.state.PathDone);
  EXPECT_EQ(grid.state.FlightHistogram, brute.state.FlightHistogram);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileValues, testing::ValuesIn(HostileCases),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c != '\0'; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

// The sign of R squares away, and n = (Q - C) / R only flips, which the
// reflection does not see.
TEST(HostileValues, ANegativeRadiusTracesTheSamePathAsItsMagnitude) {
  const Traced negative = Trace({"", {{&ParameterTexts::radius, "-2.5"}}, "", "", {}, {}}, false);
  const Traced positive = Trace({"", {}, "", "", {}, {}}, false);
  EXPECT_GT(positive.state.ScatterCount, 0);
  EXPECT_EQ(Bits(negative.state.PathLength), Bits(positive.state.PathLength));
  EXPECT_EQ(Bits(negative.state.DirX), Bits(positive.state.DirX));
}

// A subnormal box is within 0.01 of all six walls at once.
TEST(HostileValues, ASubnormalCavityMarksEveryWall) {
  SimulationState state;
  SetUpMedium(state, {.lx = "4.9e-324", .ly = "4.9e-324", .l = "4.9e-324"});
  state.PathDone = false;
  const StepResult step = PhotonStep(state);
  ASSERT_EQ(step.kind, StepKind::WallReached);
  const WallMarks& m = step.marks;
  EXPECT_TRUE(m.outputSurface && m.incidentSurface && m.wallX0 && m.wallXL && m.wallY0 && m.wallYL);
  EXPECT_EQ(step.histogramBin, NoBin);
}

}  // namespace
}  // namespace photonsim
