// The words the user reads when a step fails, written out here rather than
// taken from the engine's own constants, so that a changed text shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "simulation/numbers/simulation_error.h"
#include "simulation/path/photon_step.h"
#include "simulation/state/simulation_state.h"

namespace photonsim {
namespace {

// An empty 100³ cavity with the photon at the centre of z = 0.
SimulationState Heading(const Vec3& direction) {
  SimulationState state;
  state.CavityLx = state.CavityLy = state.CavityL = 100;
  state.ScattererRadius = 2.5;
  state.PosX = state.PosY = 50;
  state.DirX = direction.x;
  state.DirY = direction.y;
  state.DirZ = direction.z;
  return state;
}

SimulationState WithScatterer(SimulationState state, const Vec3& centre, double radius) {
  state.ScatX = {centre.x};
  state.ScatY = {centre.y};
  state.ScatZ = {centre.z};
  state.ScattererCount = 1;
  state.ScattererRadius = radius;
  return state;
}

TEST(FaultMessages, EachFaultOfAStepReadsAsItsText) {
  SimulationState countAtLimit = WithScatterer(Heading({0, 0, 1}), {50, 50, 10.5}, 2.5);
  countAtLimit.ScatterCount = std::numeric_limits<std::int32_t>::max();
  const struct {
    const char* what;
    SimulationState state;
    const char* message;
  } cases[] = {
      // With radius 0 the normal is (Q - C) / 0.
      {"x / 0 at a hit off centre", WithScatterer(Heading({0, 0, 2}), {50.5, 50, 5}, 0.0),
       "Floating point division by zero"},
      {"0 / 0 at a hit dead centre", WithScatterer(Heading({0, 0, 2}), {50, 50, 5}, 0.0),
       "Invalid floating point operation"},
      {"100 over a subnormal direction", Heading({0, 0, std::numeric_limits<double>::denorm_min()}),
       "Floating point overflow"},
      {"one scattering too many", countAtLimit, "Integer overflow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SimulationState state = c.state;
    std::string message = "no failure";
    try {
      PhotonStep(state);
    } catch (const SimulationError& error) {
      message = error.what();
    }
    EXPECT_EQ(message, c.message);
  }
}

}  // namespace
}  // namespace photonsim
